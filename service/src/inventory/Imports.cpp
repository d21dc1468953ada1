#include "service/src/inventory/Imports.h"

#include "service/src/export/Reader.h"

namespace tarvelo {

std::vector<SImportRecord> ListImports(CInventory&) { return {}; }

SForgetResult ForgetImport(const std::string&, std::int64_t, CProgress&) {
    throw CImportError("taking an import back is not built yet");
}

SStartOverResult StartOver(const std::string&) {
    throw CImportError("starting over is not built yet");
}

} // namespace tarvelo
