/*
 * Turns a POST body into form fields and temporary files while it arrives. Feed() counts each
 * chunk and gives it to the post processor, which calls Iterate() and through it Take() for the
 * pieces it decodes; a file's pieces go on to TakeFile(). The first failure passes through
 * Refuse(), and the status it sets stops later calls of Feed() and Finish(). Finish() must follow
 * the last chunk, since the last file is closed and checked there. The files belong to the
 * request's CUploadFiles, so they can outlive this reader.
 */
#include "service/src/http/RequestBody.h"

#include "service/src/platform/Platform.h"
#include "service/src/text/Hex.h"
#include "service/src/text/Text.h"

#include <filesystem>
#include <microhttpd.h>

namespace tarvelo {
namespace {

// The post processor's own buffer for a field's pieces; values come in pieces of at most this.
constexpr std::size_t kProcessorBuffer = 64 * 1024;

// self is the CRequestBody its constructor registered. MHD_NO stops the processor, and
// MHD_post_process() then reports the failure to Feed().
MHD_Result Iterate(void* self, MHD_ValueKind, const char* key, const char* fileName,
                   const char*, const char*, const char* data, uint64_t offset, size_t size) {
    return static_cast<CRequestBody*>(self)->Take(key, fileName, data, offset, size) ? MHD_YES
                                                                                     : MHD_NO;
}

// A browser sends the file's name alone, but some send the whole path it was chosen from.
std::string WithoutFolders(const std::string& name) {
    // Both separators count, whatever system the service runs on: "C:\data\a.csv" becomes "a.csv".
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

std::string LimitText(std::uint64_t bytes) {
    constexpr std::uint64_t kMegabyte = 1u << 20;
    // 268,435,456 gives "256 MB", while 1,572,864 is no whole megabyte and is written in bytes.
    // The first test keeps 0, which also divides evenly, out of this branch.
    if (bytes >= kMegabyte && bytes % kMegabyte == 0)
        return GroupDigits(static_cast<std::int64_t>(bytes / kMegabyte)) + " MB";
    return GroupDigits(static_cast<std::int64_t>(bytes)) + (bytes == 1 ? " byte" : " bytes");
}

CUploadFiles::~CUploadFiles() {
    RemoveAll();
}

std::string CUploadFiles::NewPath() {
    std::error_code error;
    // The error is dropped here: a folder that could not be made shows when the caller fails to
    // open the path.
    std::filesystem::create_directories(std::filesystem::u8path(m_strFolder), error);
    m_paths.push_back(m_strFolder + "/upload-" + LowerHexBytes(platform::RandomBytes(12)) +
                      ".part");
    return m_paths.back();
}

// May run more than once, from Refuse() and again from the destructor: the cleared list makes the
// second run do nothing.
void CUploadFiles::RemoveAll() {
    std::error_code error;
    for (const std::string& path : m_paths)
        std::filesystem::remove(std::filesystem::u8path(path), error);
    if (!m_paths.empty())
        std::filesystem::remove(std::filesystem::u8path(m_strFolder), error); // only when empty
    m_paths.clear();
}

// The processor is null for a body that is not a form, which Valid() reports. It receives this
// before the later members are set up, but calls Iterate() only once it is fed.
CRequestBody::CRequestBody(MHD_Connection* connection, SHttpRequest& request,
                           const SUploadLimits& limits, const std::string& uploadFolder)
    : m_request(request), m_limits(limits),
      m_processor(MHD_create_post_processor(connection, kProcessorBuffer, &Iterate, this)) {
    if (!uploadFolder.empty())
        m_request.uploads = std::make_shared<CUploadFiles>(uploadFolder);
}

CRequestBody::~CRequestBody() {
    if (m_processor)
        MHD_destroy_post_processor(m_processor);
}

// Returns false so that callers can return its result directly. The file is closed before
// RemoveAll() because Windows does not delete an open file, and the list is emptied so that the
// request names no file that is gone.
bool CRequestBody::Refuse(int status, const std::string& why) {
    // The first reason stays; a later failure does not replace it.
    if (m_nStatus == 0) {
        m_nStatus = status;
        m_strWhy = why;
    }
    m_file.close();
    m_bInFile = false;
    m_request.files.clear();
    if (m_request.uploads)
        m_request.uploads->RemoveAll();
    return false;
}

bool CRequestBody::Feed(const char* data, std::size_t size) {
    if (m_nStatus != 0) {
        m_nDropped += size;
        return false;
    }
    m_nBodyBytes += size;
    // Checked before decoding, so the chunk that crosses the limit writes nothing. A body of
    // exactly the limit passes.
    if (m_nBodyBytes > m_limits.perRequest)
        return Refuse(413, "The upload is larger than " + LimitText(m_limits.perRequest) +
                               ", the most one import takes: nothing was imported. Import "
                               "fewer files at a time.");
    // A failure here has two causes: Take() refused a piece and has set the status, or the data
    // could not be parsed and the status is still 0, which becomes 400.
    if (MHD_post_process(m_processor, data, size) != MHD_YES)
        return m_nStatus != 0 ? false
                              : Refuse(400, "The form's data is malformed: nothing was "
                                            "imported.");
    return true;
}

bool CRequestBody::Finish() {
    if (m_nStatus != 0)
        return false;
    return CloseFile();
}

bool CRequestBody::CloseFile() {
    if (!m_bInFile)
        return true;
    m_bInFile = false;
    // A file of a request that stores none was never opened: nothing to close.
    if (!m_file.is_open())
        return true;
    m_file.close();
    // The stream buffers its writes, so a full disk may show only when close() flushes the rest.
    if (m_file.fail())
        return Refuse(500, "The service could not store the uploaded file (is the disk "
                           "full?): nothing was imported.");
    return true;
}

bool CRequestBody::Take(const char* key, const char* fileName, const char* data,
                        std::uint64_t offset, std::size_t size) {
    if (!key)
        return true;
    if (fileName)
        return TakeFile(key, fileName, data, offset, size);
    // A field's name counts once, with its first piece: "token" with 64 characters adds 69 bytes.
    // Many empty fields therefore reach the limit too.
    m_nFieldBytes += size + (offset == 0 ? std::char_traits<char>::length(key) : 0);
    if (m_nFieldBytes > m_limits.fields)
        return Refuse(413, "The form's fields are longer than " + LimitText(m_limits.fields) +
                               " together: nothing was imported.");
    std::string& value = m_request.fields[key];
    // A repeated field starts again at offset 0, so its last value replaces the earlier one
    // instead of being joined to it.
    if (offset == 0)
        value.clear();
    value.append(data, size);
    return true;
}

bool CRequestBody::TakeFile(const char* key, const char* fileName, const char* data,
                            std::uint64_t offset, std::size_t size) {
    // A file field left empty comes as a part with no name and no bytes.
    if (*fileName == '\0')
        return true;
    // Offset 0 starts a new file, even under the same field name, and closes the one before. The
    // second test ensures that files.back() below exists.
    if (offset == 0 || !m_bInFile) {
        if (!CloseFile())
            return false;
        SUploadedFile file{key, WithoutFolders(fileName), "", 0};
        if (m_request.uploads) {
            file.tempPath = m_request.uploads->NewPath();
            m_file.open(std::filesystem::u8path(file.tempPath), std::ios::binary | std::ios::trunc);
            if (!m_file)
                return Refuse(500, "The service could not store the uploaded file in " +
                                       m_request.uploads->Folder() + ": nothing was imported.");
        }
        m_bInFile = true;
        m_request.files.push_back(std::move(file));
    }
    SUploadedFile& file = m_request.files.back();
    file.size += size;
    // Tested before the write, so no temporary file grows past the limit. Files that are not
    // stored are measured as well.
    if (file.size > m_limits.perFile)
        return Refuse(413, "The file " + file.name + " is larger than " +
                               LimitText(m_limits.perFile) +
                               ", the most the service takes in one file: nothing was "
                               "imported. Split it into smaller exports.");
    if (m_file.is_open() && size > 0 && !m_file.write(data, static_cast<std::streamsize>(size)))
        return Refuse(500, "The service could not store the uploaded file (is the disk "
                           "full?): nothing was imported.");
    return true;
}

} // namespace tarvelo
