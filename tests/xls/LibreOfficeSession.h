#pragma once
// One LibreOffice run for all of a test's LibreOffice work: started once, it carries out batches
// of jobs (convert, edit, view; lo_session.bas) that the test hands it between its own steps.
#include "ExternalTools.h"
#include "TestSupport.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace externaltools {

// The installed LibreOffice's version as its configuration states it ("7.4"); empty when unknown.
inline std::string LibreOfficeVersion()
{
    const std::filesystem::path program = Shell("readlink -f \"$(command -v soffice)\" | tr -d '\\n'");
    const std::string xcd =
        testsupport::readFile(program.parent_path().parent_path() / "share/registry/main.xcd");
    std::smatch found;
    static const std::regex version("<prop oor:name=\"ooSetupVersion\"[^>]*>\\s*<value>([0-9.]+)</value>");
    return std::regex_search(xcd, found, version) ? found[1].str() : "";
}

// A new LibreOffice profile in the folder with the Basic module (source text) as Standard.Module1.
// It counts as set up for this version, so LibreOffice neither copies its preset profile over the
// module nor runs its graphics self-test at start (half a minute on a busy machine).
inline void MakeLibreOfficeProfile(const std::filesystem::path& profile, const std::string& basic)
{
    const std::filesystem::path user = profile / "user", library = user / "basic/Standard";
    std::filesystem::create_directories(library);
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    std::string setup =
        "<item oor:path=\"/org.openoffice.Setup/Office\"><prop oor:name=\"ooSetupInstCompleted\" "
        "oor:op=\"fuse\"><value>true</value></prop></item>\n";
    const std::string version = LibreOfficeVersion();
    if (!version.empty())
        setup += "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
                 "oor:op=\"fuse\"><value>" +
                 version + "</value></prop></item>\n";
    testsupport::writeFile(user / "registrymodifications.xcu",
                           head + "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n" + setup +
                               "</oor:items>\n");
    const std::string libraries = "<library:libraries xmlns:library=\"http://openoffice.org/2000/library\" "
                                  "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><library:library "
                                  "library:name=\"Standard\" library:link=\"false\"/></library:libraries>\n";
    testsupport::writeFile(user / "basic/script.xlc", head + libraries);
    testsupport::writeFile(user / "basic/dialog.xlc", head + libraries);
    testsupport::writeFile(library / "script.xlb",
                           head + "<library:library xmlns:library=\"http://openoffice.org/2000/library\" "
                                  "library:name=\"Standard\" library:readonly=\"false\" "
                                  "library:passwordprotected=\"false\"><library:element "
                                  "library:name=\"Module1\"/></library:library>\n");
    testsupport::writeFile(library / "dialog.xlb",
                           head + "<library:library xmlns:library=\"http://openoffice.org/2000/library\" "
                                  "library:name=\"Standard\" library:readonly=\"false\" "
                                  "library:passwordprotected=\"false\"/>\n");
    std::string escaped;
    for (const char c : basic) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    testsupport::writeFile(library / "Module1.xba",
                           head +
                               "<script:module xmlns:script=\"http://openoffice.org/2000/script\" "
                               "script:name=\"Module1\" script:language=\"StarBasic\">" +
                               escaped + "</script:module>\n");
}

class LibreOfficeSession {
public:
    // LibreOffice started in the background on the folder (its profile, its job files and its log
    // go there).
    explicit LibreOfficeSession(const std::filesystem::path& folder) : folder_(folder)
    {
        std::filesystem::create_directories(folder_);
        MakeLibreOfficeProfile(folder_ / "profile",
                               testsupport::readFile(testsupport::sourceDir() / "tests/xls/lo_session.bas"));
        Shell("{ (timeout 1800 soffice -env:UserInstallation=file://" + (folder_ / "profile").string() +
              " --headless " + Quote("macro:///Standard.Module1.Serve(\"" + folder_.string() + "\")") +
              "; touch " + Quote(folder_ / "exited") + ") >" + Quote(folder_ / "soffice.log") + " 2>&1 & }");
    }

    LibreOfficeSession(const LibreOfficeSession&) = delete;
    LibreOfficeSession& operator=(const LibreOfficeSession&) = delete;

    // Asks LibreOffice to quit and waits a while for it.
    ~LibreOfficeSession()
    {
        if (!std::filesystem::exists(folder_ / "exited"))
            Run({"quit"}, std::chrono::seconds(60));
    }

    // Carries out the jobs (lines of tab-separated fields, lo_session.bas) and returns what
    // LibreOffice said of each ("ok ..." or "failed ..."); fewer lines when it stopped or timed out.
    std::vector<std::string> Run(const std::vector<std::string>& jobs,
                                 std::chrono::seconds limit = std::chrono::seconds(900))
    {
        const std::string name = "jobs-" + std::to_string(++batch_);
        std::string text;
        for (const std::string& job : jobs)
            text += job + "\n";
        testsupport::writeFile(folder_ / (name + ".part"), text);
        std::filesystem::rename(folder_ / (name + ".part"), folder_ / (name + ".txt"));
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!std::filesystem::exists(folder_ / (name + ".done")) &&
               !std::filesystem::exists(folder_ / "exited") && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::vector<std::string> said;
        std::istringstream lines(testsupport::readFile(folder_ / (name + ".out")));
        for (std::string line; std::getline(lines, line);)
            said.push_back(line);
        return said;
    }

    // What soffice wrote to its output.
    std::string Log() const { return testsupport::readFile(folder_ / "soffice.log"); }

private:
    std::filesystem::path folder_;
    int batch_ = 0;
};

// A job line of tab-separated fields.
inline std::string Job(const std::vector<std::string>& fields)
{
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "\t") + field;
    return line;
}

} // namespace externaltools
