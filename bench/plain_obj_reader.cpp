// The anchor of zgxhost's mesh reading: the plain C reader of an OBJ file that zgxhost is
// measured against (tools/run-benchmarks.sh). Each `v` and `f` line is read with fgets and
// parsed with strtof and strtol, each face fanned into triangles, and the triangles' vertices
// gathered into one array of 36 bytes a triangle, as the module's block holds them. No checks
// beyond what the C library gives: it is the floor of the work, not a tool.
// Usage: plain_obj_reader FILE.obj; prints the triangle count and a checksum of the gathered
// vertices, so that none of the work can be left out.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
struct Array {
    T* data = nullptr;
    std::size_t size = 0, capacity = 0;

    void Push(T value) {
        if (size == capacity) {
            capacity = capacity == 0 ? 1024 : 2 * capacity;
            data = static_cast<T*>(std::realloc(data, capacity * sizeof(T)));
            if (data == nullptr) {
                std::fprintf(stderr, "plain_obj_reader: out of memory\n");
                std::exit(4);
            }
        }
        data[size++] = value;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: plain_obj_reader FILE.obj\n");
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "r");
    if (file == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    Array<float> positions;
    Array<std::uint32_t> indices;
    static char line[1 << 16];
    while (std::fgets(line, sizeof line, file) != nullptr) {
        char* at = line;
        if (at[0] == 'v' && at[1] == ' ') {
            at += 2;
            for (int axis = 0; axis < 3; ++axis) positions.Push(std::strtof(at, &at));
        } else if (at[0] == 'f' && at[1] == ' ') {
            at += 2;
            long corners[3];  // the fan's first corner, and the last two
            int count = 0;
            for (;;) {
                char* end = nullptr;
                const long index = std::strtol(at, &end, 10);
                if (end == at) break;
                at = end;
                while (*at != '\0' && *at != ' ' && *at != '\t' && *at != '\n') ++at;  // skip /vt/vn
                if (count < 2) {
                    corners[count] = index;
                } else {
                    indices.Push(static_cast<std::uint32_t>(corners[0] - 1));
                    indices.Push(static_cast<std::uint32_t>(corners[count == 2 ? 1 : 2] - 1));
                    indices.Push(static_cast<std::uint32_t>(index - 1));
                    corners[2] = index;
                }
                ++count;
            }
        }
    }
    std::fclose(file);
    const std::size_t entries = indices.size;
    auto* gathered = static_cast<float*>(std::malloc(entries * 3 * sizeof(float)));
    if (gathered == nullptr && entries != 0) {
        std::fprintf(stderr, "plain_obj_reader: out of memory\n");
        return 4;
    }
    for (std::size_t i = 0; i < entries; ++i) std::memcpy(&gathered[3 * i], &positions.data[3 * indices.data[i]], 12);
    std::uint32_t checksum = 0;
    for (std::size_t i = 0; i < entries * 3; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &gathered[i], sizeof bits);
        checksum = checksum * 31 + bits;
    }
    std::printf("%lu triangles, checksum %08x\n", static_cast<unsigned long>(entries / 3),
                static_cast<unsigned>(checksum));
    std::free(gathered);
    std::free(indices.data);
    std::free(positions.data);
    return 0;
}
