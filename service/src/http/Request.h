#pragma once

// A request as the service reads it: the method and raw target, the headers its checks need
// and the code page a suggestion page is asked in, and what a POST carried: the form's fields
// and the files it uploaded, each already written to a temporary file of its own.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo {

struct SUploadedFile {
    std::string field;    // the form field it came in
    std::string name;     // its name on the user's computer, without folders (UTF-8)
    std::string tempPath; // where its bytes are until the import ends
    std::uint64_t size = 0;
};

// The temporary files of one request's uploads: removed when the last holder lets them go (the
// request, or the import that reads them after the request has been answered), whatever
// happened, and their folder with them once it is empty.
class CUploadFiles {
public:
    explicit CUploadFiles(std::string folder) : m_strFolder(std::move(folder)) {}
    ~CUploadFiles();
    CUploadFiles(const CUploadFiles&) = delete;
    CUploadFiles& operator=(const CUploadFiles&) = delete;

    const std::string& Folder() const { return m_strFolder; }
    // A new file's path in the folder (made when missing), under a random name; registered for
    // removal before the caller writes it.
    std::string NewPath();
    // Removes every file now (a refused upload), and the folder when empty.
    void RemoveAll();

private:
    std::string m_strFolder;
    std::vector<std::string> m_paths;
};

struct SHttpRequest {
    std::string method, target;
    // The headers the checks of a POST read; empty when the request had none.
    std::string host, origin, referer, contentType;
    // X-Tarvelo-Codepage: the code page the suggestion page is asked in, "" for the service's.
    std::string codePage;
    // The Host is one the service was told to answer besides loopback (Access.h); the server
    // checked it.
    bool allowedHost = false;
    std::map<std::string, std::string> fields;
    std::vector<SUploadedFile> files;
    std::shared_ptr<CUploadFiles> uploads; // owns files' temporary files
};

} // namespace tarvelo
