#pragma once

// The benchmark of an import uploaded through the real server against the same file imported
// by ImportFiles, in the same run (UploadBench.cpp).

#include <string>

namespace tarvelo {

// Imports tsv into fresh inventories in dir, twice each way, alternately: by ImportFiles, and
// as the Import page does it (a multipart POST to a CHttpServer on loopback, then polling the
// import's progress until it has ended). Prints the best time of each and their ratio.
void UploadAgainstImport(const std::string& dir, const std::string& tsv);

} // namespace tarvelo
