#pragma once

// The pages of importing from the browser: the Import page with its form (and, once an import
// ended, its report), the Imports page with each import kept, and the pages that confirm and
// report taking one back or starting over. Every form carries the service's token.

#include "service/src/inventory/Imports.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelo {

struct SImportResult;

// The Import page; result is a part of a page (ImportReport(), ImportRefused()) or "".
std::string ImportPage(const std::string& token, const std::string& target,
                       const std::string& limit, const std::string& result);
// What an import did, as the command prints it, with links onward.
std::string ImportReport(const SImportResult& result, const std::string& target);
// Why nothing was imported.
std::string ImportRefused(const std::string& why);

std::string ImportsPage(const std::vector<SImportRecord>& records, const std::string& token,
                        const std::string& target);
// The page asking whether to forget the import (forget: its id, its record when known).
std::string ForgetConfirmPage(std::int64_t id, const SImportRecord* record,
                              const std::string& token);
std::string ForgetDonePage(const SForgetResult& result);
std::string StartOverConfirmPage(std::int64_t keywords, const std::string& target,
                                 const std::string& token);
std::string StartOverDonePage(const SStartOverResult& result, const std::string& target);
// A change of the imports that did not happen, and why.
std::string ImportsRefusedPage(const std::string& title, const std::string& why);

// A JSON string literal of the UTF-8 text, quotes included.
std::string JsonString(const std::string& text);

} // namespace tarvelo
