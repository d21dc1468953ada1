// Who may use a service that answers other computers: the access checks one request at a
// time, --allow-host values, token files (read, and made by `token new`), the origins a POST
// may come from behind a TLS proxy, and what the status page says. Real requests from another
// host are in access/network_access.py, behind nginx in access/nginx_proxy.py.

#include "TestSupport.h"

#include "service/src/http/Access.h"
#include "service/src/http/PostGuard.h"
#include "service/src/http/Service.h"
#include "service/src/http/Token.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarvelo;
using namespace tarvelo::test;

namespace {

// A valid token, 64 hexadecimal digits. With one repeated digit the near misses are easy to make:
// substr(0, 63) is one short and adding "a" is one too many.
const std::string kToken(64, 'a');

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Goes through the shell, so arguments may hold quotes, as 'bad name' does below, and a path with
// a space would fall apart. It waits until the program ends. An end other than a normal exit gives
// -1, which no test expects.
int RunProgram(const std::string& arguments) {
    const int status = std::system(
        (std::string(TARVELO_SUGGEST_EXE) + " " + arguments + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The mask keeps the permission bits with the set-id and sticky bits, and drops the file type. A
// file that is not there gives 0, so a comparison with 0600 fails for it too.
unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Rules of a service that answers other computers. Port 0 lets a name through with whatever valid
// port the request gives, so the IPv6 address passes with 8631, while proxy.example passes only
// with 8443. The listen address is not in hosts and is allowed all the same.
SAccessRules NetworkRules(bool imports = false) {
    SAccessRules rules;
    rules.token = kToken;
    rules.hosts = {{"tarvelo.example", 0}, {"proxy.example", 8443}, {"[fd00::5]", 0}};
    rules.listenHost = "10.1.2.3";
    rules.importsFromOtherHosts = imports;
    return rules;
}

// A null host stands for a request without the Host header. http10 keeps its default, so a test
// for HTTP/1.0 has to set it afterwards.
SAccessRequest From(bool peerLoopback, const char* host, std::string authorization = "",
                    bool changes = false) {
    SAccessRequest request;
    request.peerLoopback = peerLoopback;
    request.peer = peerLoopback ? "127.0.0.1" : "10.1.2.4";
    request.hasHost = host != nullptr;
    request.host = host ? host : "";
    request.authorization = std::move(authorization);
    request.changes = changes;
    return request;
}

} // namespace

// The cases show the order of the checks. The host comes first: a name not allowed gets 421 even
// with the right token. Then the token: a change without it gets 401, not 403. Last comes the
// change itself, 403 unless imports are allowed. A request counts as local only when peer and host
// are both loopback, so a proxy on this computer passing on tarvelo.example gets 401.
TEST(Access, EachRequestIsLetThroughOrRefusedAsItsOriginHostAndTokenSay) {
    const std::string bearer = "Bearer " + kToken;
    const struct {
        const char* name;
        SAccessRules rules;
        SAccessRequest request;
        int status;
        bool local;
        bool allowedHost;
    } cases[] = {
        {"the program on this computer", NetworkRules(), From(true, "127.0.0.1:8631"), 0, true,
         false},
        {"this computer, by localhost", NetworkRules(), From(true, "localhost"), 0, true, false},
        {"this computer, a change", NetworkRules(), From(true, "localhost", "", true), 0, true,
         false},
        {"another host without the token", NetworkRules(), From(false, "10.1.2.3:8631"), 401, false,
         true},
        {"another host with the token", NetworkRules(), From(false, "10.1.2.3:8631", bearer), 0,
         false, true},
        {"the scheme in lower case", NetworkRules(), From(false, "10.1.2.3", "bearer " + kToken), 0,
         false, true},
        {"another token", NetworkRules(), From(false, "10.1.2.3", "Bearer " + std::string(64, 'b')),
         401, false, true},
        {"the token's beginning", NetworkRules(),
         From(false, "10.1.2.3", "Bearer " + kToken.substr(0, 63)), 401, false, true},
        {"the token and more", NetworkRules(), From(false, "10.1.2.3", bearer + "a"), 401, false,
         true},
        {"the token as Basic", NetworkRules(), From(false, "10.1.2.3", "Basic " + kToken), 401,
         false, true},
        {"the bare token", NetworkRules(), From(false, "10.1.2.3", kToken), 401, false, true},
        // A peer on the network that names a loopback host is still another host.
        {"another host naming localhost", NetworkRules(), From(false, "localhost"), 401, false,
         false},
        // A proxy on this computer passing on a public name is another host too.
        {"a local proxy for an allowed name", NetworkRules(), From(true, "tarvelo.example"), 401,
         false, true},
        {"an allowed name with the token", NetworkRules(),
         From(true, "TARVELO.example:443", bearer), 0, false, true},
        {"an allowed name with its port", NetworkRules(), From(false, "proxy.example:8443", bearer),
         0, false, true},
        {"an allowed name with another port", NetworkRules(),
         From(false, "proxy.example:443", bearer), 421, false, false},
        {"an allowed name without its port", NetworkRules(), From(false, "proxy.example", bearer),
         421, false, false},
        {"an allowed IPv6 address", NetworkRules(), From(false, "[fd00::5]:8631", bearer), 0, false,
         true},
        {"a host not listed", NetworkRules(), From(false, "evil.example", bearer), 421, false,
         false},
        {"a listed name inside another", NetworkRules(),
         From(false, "tarvelo.example.evil.example", bearer), 421, false, false},
        {"a malformed port", NetworkRules(), From(false, "tarvelo.example:x", bearer), 421, false,
         false},
        {"HTTP/1.1 without Host", NetworkRules(), From(false, nullptr, bearer), 421, false, false},
        {"a change from another host", NetworkRules(), From(false, "10.1.2.3", bearer, true), 403,
         false, true},
        {"a change without the token", NetworkRules(), From(false, "10.1.2.3", "", true), 401,
         false, true},
        {"a change with --allow-imports", NetworkRules(true), From(false, "10.1.2.3", bearer, true),
         0, false, true},
        // A service of this computer only answers as it always has.
        {"loopback only, the program", SAccessRules(), From(true, "127.0.0.1:8631"), 0, true,
         false},
        {"loopback only, another name", SAccessRules(), From(true, "tarvelo.example"), 421, false,
         false},
        {"loopback only, its address named", SAccessRules(), From(true, "10.1.2.3"), 421, false,
         false},
    };
    for (const auto& c : cases) {
        const SAccessVerdict verdict = CheckAccess(c.rules, c.request);
        EXPECT_EQ(verdict.status, c.status) << c.name;
        EXPECT_EQ(verdict.local, c.local) << c.name;
        EXPECT_EQ(verdict.allowedHost, c.allowedHost) << c.name;
        EXPECT_EQ(verdict.why.empty(), c.status == 0) << c.name;
        // The log never holds the token, whatever was sent.
        EXPECT_EQ(verdict.log.find(kToken.substr(0, 16)), std::string::npos) << c.name;
        // Of the refusals only 401 and 403 are logged; a 421 leaves the log empty, like a request
        // let through.
        EXPECT_EQ(verdict.log.empty(), c.status != 401 && c.status != 403) << c.name;
    }
}

// An HTTP/1.1 request without Host gets 421 in the table above; http10 lifts that. Under
// NetworkRules the token is then needed even from a loopback peer, while the default rules ask for
// none.
TEST(Access, AnHttp10RequestWithoutHostNeedsTheTokenButNoName) {
    SAccessRequest request = From(true, nullptr);
    request.http10 = true;
    EXPECT_EQ(CheckAccess(SAccessRules(), request).status, 0);
    EXPECT_EQ(CheckAccess(NetworkRules(), request).status, 401);
    request.authorization = "Bearer " + kToken;
    EXPECT_EQ(CheckAccess(NetworkRules(), request).status, 0);
}

TEST(Access, TheRefusalsSayWhatWouldBeLetThrough) {
    // This request has neither an allowed name nor a token, and the answer is about the name, as
    // the host is checked first. The names stand in the form of --allow-host values, with a port
    // only where one is set.
    EXPECT_NE(CheckAccess(NetworkRules(), From(false, "evil.example"))
                  .why.find("tarvelo.example, proxy.example:8443, [fd00::5]"),
              std::string::npos);
    EXPECT_NE(CheckAccess(NetworkRules(), From(false, "10.1.2.3")).why.find("Bearer"),
              std::string::npos);
    const SAccessVerdict change =
        CheckAccess(NetworkRules(), From(false, "10.1.2.3", "Bearer " + kToken, true));
    EXPECT_NE(change.why.find("--allow-imports"), std::string::npos);
    // The log must name the peer, whose address differs in its last digit from the host asked for,
    // so one cannot pass for the other.
    EXPECT_NE(change.log.find("10.1.2.4"), std::string::npos);
}

// Names come out in lower case. A value without a port gives port 0, so a written port of 0 is
// refused and cannot be mistaken for it. A bare IPv6 address gets its brackets, and its last group
// is not taken for a port.
TEST(Access, AllowedHostValues) {
    const struct {
        const char* text;
        bool ok;
        const char* name;
        int port;
    } cases[] = {
        {"tarvelo.example", true, "tarvelo.example", 0},
        {"Tarvelo.Example:8443", true, "tarvelo.example", 8443},
        {"10.0.0.7", true, "10.0.0.7", 0},
        {"10.0.0.7:80", true, "10.0.0.7", 80},
        {"[fd00::5]:8631", true, "[fd00::5]", 8631},
        {"[fd00::5]", true, "[fd00::5]", 0},
        {"fd00::5", true, "[fd00::5]", 0},
        {"bad name", false, "", 0},
        {"name:0", false, "", 0},
        {"name:", false, "", 0},
        {"", false, "", 0},
    };
    for (const auto& c : cases) {
        SAllowedHost host;
        ASSERT_EQ(ParseAllowedHost(c.text, host), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(host.name, c.name) << c.text;
        EXPECT_EQ(host.port, c.port) << c.text;
    }
}

// The first line is trimmed of white space and must then be exactly 64 hexadecimal digits, in
// either case; later lines do not count. An empty first line is not skipped, so a token on the
// second line is refused.
TEST(Access, TokenFilesAreReadByTheirFirstLine) {
    CScratch scratch;
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"as made", kToken + "\n", true},
        {"without the line end", kToken, true},
        {"with white space and CRLF", "  " + kToken + " \r\n", true},
        {"with more lines", kToken + "\nsomething else\n", true},
        {"in upper case", std::string(64, 'A') + "\n", true},
        {"a digit short", kToken.substr(1) + "\n", false},
        {"a digit more", kToken + "a\n", false},
        {"not hexadecimal", std::string(63, 'a') + "g\n", false},
        {"on the second line", "\n" + kToken + "\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        const std::string path = scratch.Write("token", c.bytes);
        if (c.ok)
            EXPECT_EQ(ReadTokenFile(path).size(), 64u) << c.name;
        else
            EXPECT_THROW(ReadTokenFile(path), std::runtime_error) << c.name;
    }
    EXPECT_THROW(ReadTokenFile(scratch.Path("none")), std::runtime_error);
}

TEST(Access, TokenNewWritesAFileOnlyItsOwnerReads) {
    CScratch scratch;
    const std::string path = scratch.Path("token");
    // With a umask of 0, which the child process inherits, the file gets just the mode the program
    // asks for, so 0600 cannot come from the environment. The old value is put back before the
    // ASSERT, which may leave the test.
    const mode_t umaskBefore = umask(0);
    const int status = RunProgram("token new " + path);
    umask(umaskBefore);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(ModeOf(path), 0600u);
    const std::string first = ReadAll(path);
    ASSERT_EQ(first.size(), 65u);
    EXPECT_EQ(first.back(), '\n');
    // The first character outside the lower-case digits is at 64, the line end, so the 64 before
    // it are all digits.
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), 64u);
    EXPECT_EQ(ReadTokenFile(path), first.substr(0, 64));

    // An existing file is left alone; --replace makes a new token.
    EXPECT_EQ(RunProgram("token new " + path), 2);
    EXPECT_EQ(ReadAll(path), first);
    EXPECT_EQ(RunProgram("token new --replace " + path), 0);
    EXPECT_NE(ReadAll(path), first);
    EXPECT_EQ(ModeOf(path), 0600u);

    // Never written through a link, not even a dangling one.
    const std::string elsewhere = scratch.Path("elsewhere");
    std::filesystem::create_symlink(elsewhere, scratch.Path("link"));
    EXPECT_EQ(RunProgram("token new " + scratch.Path("link")), 2);
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    // Exit code 1 stands for a write that failed, 2 for a command refused: an existing file, a
    // link, or no path at all.
    EXPECT_EQ(RunProgram("token new " + scratch.Path("no-such-folder/token")), 1);
    EXPECT_EQ(RunProgram("token new"), 2);
    // Nothing is left beside the token file.
    std::size_t files = 0;
    // rfind with position 0 matches only at the start of the name, so this counts names beginning
    // with "token": the token file itself and any temporary file named after it.
    for (const auto& entry : std::filesystem::directory_iterator(scratch.Path("")))
        files += entry.path().filename().string().rfind("token", 0) == 0;
    EXPECT_EQ(files, 1u);

    // Each token is new.
    std::string second;
    std::string why;
    ASSERT_EQ(WriteNewTokenFile(scratch.Path("second"), false, why), ENewToken::Written) << why;
    EXPECT_NE(ReadTokenFile(scratch.Path("second")), ReadTokenFile(path));
}

TEST(Access, ServeRefusesToAnswerOtherComputersWithoutAToken) {
    CScratch scratch;
    // A real inventory and a good token file, so that a refusal comes from the options under test
    // and not from something else missing.
    const std::string db = MakeInventory(scratch, {{"dog", 1}});
    const std::string token = scratch.Path("token");
    ASSERT_EQ(RunProgram("token new " + token), 0);
    scratch.Write("bad-token", "not a token\n");
    const struct {
        std::string arguments;
    } cases[] = {
        {"--listen 0.0.0.0:18990"},
        {"--listen [::]:18990"},
        {"--listen 127.0.0.1:18990 --allow-host tarvelo.example"},
        {"--listen 127.0.0.1:18990 --allow-imports"},
        {"--listen 0.0.0.0:18990 --token-file " + scratch.Path("bad-token")},
        {"--listen 0.0.0.0:18990 --token-file " + scratch.Path("none")},
        {"--listen 127.0.0.1:18990 --token-file " + token + " --allow-host 'bad name'"},
    };
    // --allow-host and --allow-imports need a token file even when the service listens on
    // loopback. RunProgram waits for the program's end, so a command line that serve accepts would
    // keep this test waiting; only refused ones belong in the list.
    for (const auto& c : cases)
        EXPECT_EQ(RunProgram("--db " + db + " serve " + c.arguments), 2) << c.arguments;
}

// The origin has to agree with the request's host, port included, so a host with port 8443 does
// not match an origin without one. The http origin is taken from this computer and from an allowed
// host, the https one only when allowedHost is set.
TEST(Access, PostsBehindATlsProxyComeFromTheHttpsOriginOfAnAllowedHost) {
    const struct {
        const char* name;
        const char* host;
        bool allowedHost;
        const char* origin;
        bool may;
    } cases[] = {
        {"this computer", "127.0.0.1:8631", false, "http://127.0.0.1:8631", true},
        {"this computer over https", "127.0.0.1:8631", false, "https://127.0.0.1:8631", false},
        {"an allowed host", "tarvelo.example", true, "http://tarvelo.example", true},
        {"an allowed host over https", "tarvelo.example", true, "https://tarvelo.example", true},
        {"its port too", "tarvelo.example:8443", true, "https://tarvelo.example:8443", true},
        {"another port", "tarvelo.example:8443", true, "https://tarvelo.example", false},
        {"another site", "tarvelo.example", true, "https://evil.example", false},
        {"a host not allowed", "tarvelo.example", false, "https://tarvelo.example", false},
    };
    for (const auto& c : cases) {
        SHttpRequest request;
        request.method = "POST";
        request.target = "/import";
        request.host = c.host;
        request.allowedHost = c.allowedHost;
        request.origin = c.origin;
        // The form token agrees with the expected one in every case, so the origin alone decides
        // the result.
        request.fields["token"] = "form-token";
        std::string why, origin;
        EXPECT_EQ(MayPost(request, "form-token", why, origin), c.may) << c.name << ": " << why;
    }
}

TEST(Access, TheStatusPageSaysWhoMayUseTheService) {
    CScratch scratch;
    CSuggestService service(MakeInventory(scratch, {{"dog", 1}}), CCodePage("1252"));
    EXPECT_NE(service.Handle("GET", "/status")
                  .body.find("token\tnone\nallowed-hosts\t\nimports-from-other-hosts\tno\n"),
              std::string::npos);
    // The first page is asked for before this call and shows the default rules; from here on the
    // same service answers by the new ones.
    service.SetAccessRules(NetworkRules(true));
    // One search string covers three whole lines, so their order and the tabs are checked too.
    EXPECT_NE(service.Handle("GET", "/status")
                  .body.find("token\trequired\nallowed-hosts\ttarvelo.example proxy.example:8443 "
                             "[fd00::5]\nimports-from-other-hosts\tyes\n"),
              std::string::npos);
}
