# Writes SHA256SUMS beside the archive, in sha256sum's format, so that `sha256sum -c SHA256SUMS`
# checks a download. Usage: cmake -DARCHIVE=<zip> -P write_sha256sums.cmake
file(SHA256 ${ARCHIVE} digest)
cmake_path(GET ARCHIVE FILENAME name)
cmake_path(GET ARCHIVE PARENT_PATH folder)
file(WRITE ${folder}/SHA256SUMS "${digest}  ${name}\n")
