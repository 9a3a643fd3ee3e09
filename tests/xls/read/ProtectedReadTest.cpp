// Workbooks protected with a password by LibreOffice and by Apache POI (XOR, RC4 and CryptoAPI) read
// with the right password give the cells of their unprotected twins; a wrong or missing password
// gives its code; `xlsbench resave` writes them unprotected.
#include "../ExternalTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using externaltools::Have;
using externaltools::Quote;
using externaltools::Shell;
using externaltools::Xlsbench;

namespace {

// What `xlsbench read` prints of the file (its sheets, or the result line of a refusal).
std::string Read(const std::filesystem::path& file, const std::string& password = "")
{
    // An empty password leaves the option out altogether, which is how the tests ask for a file
    // without giving one.
    std::string out =
        Shell(Xlsbench() + " read " + Quote(file) + (password.empty() ? "" : " --password " + password));
    // What precedes the sheets is cut off, so the output for two different files can be compared
    // as text. A refusal has no "sheets" and comes back whole, such as {"result": -1003} with its
    // line end.
    const std::size_t sheets = out.find("\"sheets\"");
    return sheets == std::string::npos ? out : out.substr(sheets);
}

// A LibreOffice profile whose macro saves a workbook with a password.
void MacroProfile(const std::filesystem::path& profile)
{
    // This first run has to come before the macro is written: it makes the profile's directories,
    // and an ofstream creates a file but no missing directory.
    Shell("soffice -env:UserInstallation=file://" + profile.string() + " --headless --terminate_after_init");
    // The stream is a temporary, closed at the end of the statement, so the module is complete on
    // disk before the next soffice run loads it.
    std::ofstream(profile / "user/basic/Standard/Module1.xba") << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub SaveAs(source As String, target As String, password As String)
  Dim load(0) As New com.sun.star.beans.PropertyValue
  load(0).Name = &quot;Hidden&quot;
  load(0).Value = True
  doc = StarDesktop.loadComponentFromURL(ConvertToURL(source), &quot;_blank&quot;, 0, load())
  Dim store(1) As New com.sun.star.beans.PropertyValue
  store(0).Name = &quot;FilterName&quot;
  store(0).Value = &quot;MS Excel 97&quot;
  store(1).Name = &quot;Password&quot;
  store(1).Value = password
  doc.storeToURL(ConvertToURL(target), store())
  doc.close(True)
End Sub
</script:module>
)";
}

TEST(ProtectedRead, LibreOfficePasswordFile)
{
    if (!Have("soffice"))
        GTEST_SKIP() << "LibreOffice is needed";
    testsupport::TempDir dir;
    Shell(Xlsbench() + " write --rows 300 --cols 4 --text-every 3 " + Quote(dir / "source.xls"));
    MacroProfile(dir / "profile");
    // Both copies go through the same macro and filter and differ only in the password; the empty
    // one gives "saved-.xls", the unprotected twin.
    for (const char* password : {"secret", ""}) {
        const auto target = dir / (std::string("saved-") + password + ".xls");
        // Single quotes keep the macro URL one shell word, while the double quotes inside it
        // delimit the Basic strings. The exit status is not looked at: the file's existence shows
        // that the macro ran.
        Shell("soffice -env:UserInstallation=file://" + (dir / "profile").string() +
              " --headless 'macro:///Standard.Module1.SaveAs(\"" + (dir / "source.xls").string() + "\",\"" +
              target.string() + "\",\"" + password + "\")'");
        ASSERT_TRUE(std::filesystem::exists(target)) << password;
    }
    const auto locked = dir / "saved-secret.xls", plain = dir / "saved-.xls";
    const std::string twin = Read(plain);
    // Guards the comparisons below, which would also hold if both reads failed alike: 299 and 3
    // are the last row and column of 300 and 4 counted from 0.
    ASSERT_NE(twin.find("s0r299c3"), std::string::npos) << twin.substr(0, 200);
    EXPECT_EQ(Read(locked, "secret"), twin);
    EXPECT_EQ(Read(locked), "{\"result\": -1003}\n");
    // Differs from the right password in the case of one letter, and gets another code than a
    // missing password does.
    EXPECT_EQ(Read(locked, "Secret"), "{\"result\": -1005}\n");

    int status = 0;
    const std::string out = Shell(Xlsbench() + " resave " + Quote(locked) + " " + Quote(dir / "resaved.xls") +
                                      " --password secret",
                                  &status);
    ASSERT_EQ(status, 0) << out;
    // Read without a password, so equality also shows that the resaved file needs none.
    EXPECT_EQ(Read(dir / "resaved.xls"), twin);
}

TEST(ProtectedRead, PoiSchemesAndMsoffcrypto)
{
    const std::string jars = "/usr/share/java/poi.jar:/usr/share/java/commons-collections4.jar:"
                             "/usr/share/java/commons-math3.jar:/usr/share/java/commons-codec.jar";
    if (!Have("javac") || !std::filesystem::exists("/usr/share/java/poi.jar"))
        GTEST_SKIP() << "Apache POI (libapache-poi-java) and a JDK are needed";
    testsupport::TempDir dir;
    int status = 0;
    std::string out = Shell("javac -d " + Quote(dir.path()) + " -cp " + jars + " " +
                                Quote(testsupport::sourceDir() / "tests/xls/read/PoiEncrypt.java"),
                            &status);
    ASSERT_EQ(status, 0) << out;
    // The class path starts with the directory javac wrote the class to; the jars are needed again
    // at run time.
    const std::string java = "java -cp " + Quote(dir.path()) + ":" + jars + " PoiEncrypt ";
    for (const char* mode : {"xor", "rc4", "cryptoapi"}) {
        // POI garbles XOR records at its 4096-byte chunks: that file stays small.
        const std::string rows = std::string(mode) == "xor" ? "20" : "400";
        const auto twin = dir / (std::string(mode) + "-twin.xls"),
                   locked = dir / (std::string(mode) + ".xls");
        // With mode none, x merely fills the password's place in the arguments.
        Shell(java + "none x " + rows + " " + Quote(twin));
        Shell(java + mode + " secret " + rows + " " + Quote(locked));
        const std::string expected = Read(twin);
        // Rows count from 0, so 20 rows end in "text 19" and 400 in "text 399"; a twin that was
        // not written or read stops the test here.
        ASSERT_NE(expected.find("text " + std::to_string(std::stoi(rows) - 1)), std::string::npos) << mode;
        EXPECT_EQ(Read(locked, "secret"), expected) << mode;
        EXPECT_EQ(Read(locked, "wrong"), "{\"result\": -1005}\n") << mode;
        if (std::string(mode) != "xor" && Have("msoffcrypto-tool")) {
            // A second, independent decryption: its output is read without a password and must
            // give the same cells as the twin.
            out = Shell("msoffcrypto-tool -p secret " + Quote(locked) + " " + Quote(dir / "clear.xls"),
                        &status);
            ASSERT_EQ(status, 0) << out;
            EXPECT_EQ(Read(dir / "clear.xls"), expected) << mode;
        }
    }
}

} // namespace
