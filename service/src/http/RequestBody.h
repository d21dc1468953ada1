#pragma once

// The body of a POST, read as it streams in (libmicrohttpd's post processor): the fields of a
// form (multipart/form-data or application/x-www-form-urlencoded) into the request's fields,
// each uploaded file straight into a temporary file of its own, so that no body is ever held
// in memory whole. Beyond a limit it stops, removes what it wrote and says why (413).

#include "service/src/http/Request.h"

#include <cstdint>
#include <fstream>
#include <string>

struct MHD_Connection;
struct MHD_PostProcessor;

namespace tarvelo {

// 256 MB: several million rows of a Keyword Planner export.
constexpr std::uint64_t kUploadFileLimit = 256ull << 20;

struct SUploadLimits {
    std::uint64_t perFile = kUploadFileLimit;
    std::uint64_t perRequest = 2 * kUploadFileLimit; // the whole body
    std::uint64_t fields = 64u << 10;        // the form's other fields, together
};

// "256 MB" for a limit in whole megabytes, else its bytes ("1,000 bytes").
std::string LimitText(std::uint64_t bytes);

class CRequestBody {
public:
    // Files go into uploadFolder; with none, their bytes are read and dropped (a request the
    // service refuses anyway). False from Valid() when the body's type is not a form's.
    CRequestBody(MHD_Connection* connection, SHttpRequest& request, const SUploadLimits& limits,
                 const std::string& uploadFolder);
    ~CRequestBody();
    CRequestBody(const CRequestBody&) = delete;
    CRequestBody& operator=(const CRequestBody&) = delete;

    bool Valid() const { return m_processor != nullptr; }
    // Reads the next bytes; false once the body is refused (Status(), Why()): what comes then
    // is dropped, and counted.
    bool Feed(const char* data, std::size_t size);
    std::uint64_t Dropped() const { return m_nDropped; }
    // The body has ended: the last file is closed. False when it could not be written.
    bool Finish();

    int Status() const { return m_nStatus; }
    const std::string& Why() const { return m_strWhy; }

    // One piece of a field's value or of a file, as the post processor hands it over.
    bool Take(const char* key, const char* fileName, const char* data, std::uint64_t offset,
              std::size_t size);

private:
    bool TakeFile(const char* key, const char* fileName, const char* data, std::uint64_t offset,
                  std::size_t size);
    bool Refuse(int status, const std::string& why);
    bool CloseFile();

    SHttpRequest& m_request;
    SUploadLimits m_limits;
    MHD_PostProcessor* m_processor = nullptr;
    std::ofstream m_file;
    bool m_bInFile = false;
    std::uint64_t m_nBodyBytes = 0, m_nFieldBytes = 0, m_nDropped = 0;
    int m_nStatus = 0;
    std::string m_strWhy;
};

} // namespace tarvelo
