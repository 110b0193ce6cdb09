#include "tools/zgxhost/session/host_library_record.h"

namespace tolm::zgxhost {

// The native program links libmirv.so; the system's loader names it if it is missing.
HostLibraryRecord BindHostLibraryRecord() { return {&MirvRecordedCallCount, &MirvRecordedCall, &MirvClearRecord}; }

}  // namespace tolm::zgxhost
