// Choosing the decrypter of a FILEPASS record, checking passwords and deciphering across blocks.
// The RC4 and CryptoAPI records were written by Apache POI with the passwords named.
#include "xls/crypt/Decrypter.h"
#include "../HexBytes.h"
#include "xls/core/XLSResult.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// The first word of a record picks the family: 0 is XOR, 1 is RC4. Within 1, the next two words
// tell the plain scheme (1, 1) from CryptoAPI (4, 2 in the record below).
const std::vector<std::uint8_t> rc4Secret = HexBytes("01574e39bd0db72e7645096674a6c2ac28a4b4b4cc4d2a593826931"
                                                     "3b54ae3da46d0ca8a99aa391af7d99879e2e37ad64c343fbcc83b");
const std::vector<std::uint8_t> rc4Default =
    HexBytes("0100010001006bab4f7c72461ecf171142c5642e7039721c79b2d8dacf4c012e83d63ce2334f847e2eb16797fc33df0"
             "44ed4a8b34bca");
const std::vector<std::uint8_t> cryptoApiSecret = HexBytes(
    "010004000200040000007600000004000000000000000168000004800000280000000100000000000000000000004d00690063"
    "0072006f0073006f0066007400200042006100730065002000430072007900700074006f006700720061007000680069006300"
    "2000500072006f00760069006400650072002000760031002e0030000000100000008cfb1c89927b7634536dd2e0fed39a39dc"
    "6eb9fc682742f2701ae376799b047c14000000af901e0743f5c2e580c4dba2a657155688807c27");
// Two words follow the type, low byte first: the key 0x014D and the password verifier 0xDAA7.
const std::vector<std::uint8_t> xorSecret = HexBytes("00004d01a7da");
const std::vector<std::uint8_t> xorDefault = HexBytes("000059b30a9a");

// Also checks that a decrypter is handed out exactly when the result is xlsOK.
int Select(const std::vector<std::uint8_t>& filepass, std::optional<std::u16string> password)
{
    std::unique_ptr<TXLSDecrypter> d;
    const int r = SelectDecrypter(filepass, password, d);
    EXPECT_EQ(r == xlsOK, d != nullptr);
    return r;
}

TEST(Decrypter, ResultOfEachRecordAndPassword)
{
    struct Case {
        const char* what;
        std::vector<std::uint8_t> filepass;
        std::optional<std::u16string> password;
        int result;
    };
    std::vector<std::uint8_t> cut = cryptoApiSecret;
    // The header starts at byte 14 and is 118 bytes long (0x76 at byte 10), so 100 bytes end
    // inside it.
    cut.resize(100);
    std::vector<std::uint8_t> aes = cryptoApiSecret;
    // The algorithm identifier sits 8 bytes into the header, low byte first, so these two bytes
    // turn 0x6801 (RC4) into 0x660E.
    aes[14 + 8] = 0x0E, aes[14 + 9] = 0x66; // AES-128
    // With no password given, records made with the default one open and the others ask for a
    // password. A given password has to match exactly, so a changed letter case or a trailing
    // blank fails, and 40 characters for RC4 have a result of their own instead of counting as
    // wrong.
    const Case cases[] = {
        {"one byte", HexBytes("01"), u"x", xlsFilepassShort},
        {"type 2", HexBytes("0200 0100 0100"), u"x", xlsUnknownEncryption},
        {"XOR, five bytes", HexBytes("0000 4d01 a7"), u"secret", xlsFilepassShort},
        {"XOR, right password", xorSecret, u"secret", xlsOK},
        {"XOR, wrong password", xorSecret, u"Secret", xlsWrongPassword},
        {"XOR, no password", xorSecret, std::nullopt, xlsPasswordNeeded},
        {"XOR, default password", xorDefault, std::nullopt, xlsOK},
        {"RC4, right password", rc4Secret, u"secret", xlsOK},
        {"RC4, wrong password", rc4Secret, u"secreT", xlsWrongPassword},
        {"RC4, no password", rc4Secret, std::nullopt, xlsPasswordNeeded},
        {"RC4, 40 characters", rc4Secret, std::u16string(40, u'a'), xlsPasswordTooLong},
        {"RC4, default password", rc4Default, std::nullopt, xlsOK},
        {"RC4, cut short", HexBytes("0100 0100 0100 35dd"), u"secret", xlsFilepassShort},
        {"CryptoAPI, right password", cryptoApiSecret, u"secret", xlsOK},
        {"CryptoAPI, wrong password", cryptoApiSecret, u"secret ", xlsWrongPassword},
        {"CryptoAPI, no password", cryptoApiSecret, std::nullopt, xlsPasswordNeeded},
        {"CryptoAPI, cut short", cut, u"secret", xlsFilepassShort},
        {"CryptoAPI, AES", aes, u"secret", xlsEncryptionNotSupported},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Select(c.filepass, c.password), c.result) << c.what;
}

TEST(Decrypter, XorVerifierOfTheEmptyPassword)
{
    EXPECT_EQ(TXLSDecrypterXOR::PasswordVerifier(u""), 0xCE4B);
    // The verifier POI wrote for "secret" (word at 4 of its record).
    EXPECT_EQ(TXLSDecrypterXOR::PasswordVerifier(u"secret"), 0xDAA7);
}

// Deciphering the same bytes in pieces or at once, skipping or not, gives the same result when
// the pieces cross the 1024-byte blocks of the stream.
TEST(Decrypter, Rc4BlocksAreKeyedByStreamPosition)
{
    for (const auto* filepass : {&rc4Secret, &cryptoApiSecret}) {
        std::vector<std::uint8_t> data(3000);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = std::uint8_t(i * 13 + 5);

        std::unique_ptr<TXLSDecrypter> whole, pieces;
        ASSERT_EQ(SelectDecrypter(*filepass, u"secret", whole), xlsOK);
        ASSERT_EQ(SelectDecrypter(*filepass, u"secret", pieces), xlsOK);
        std::vector<std::uint8_t> a = data, b = data;
        whole->Skip(0);
        whole->Decrypt(a.data(), 3000);

        // a record of 1000 bytes from 20 crosses into block 1; one of 30 ends exactly at 2048
        pieces->Skip(10);
        // Skip gets no buffer and moves the position alone, so the pointer has to be advanced by
        // hand to match: offset 10 in b is stream position 10.
        pieces->Decrypt(b.data() + 10, 10);
        pieces->Decrypt(b.data() + 20, 1000);
        // From 1020 the skip passes the boundary at 1024 and stops at 2018, so the next call has
        // to begin 994 bytes into the key stream of block 1.
        pieces->Skip(998);
        pieces->Decrypt(b.data() + 2018, 30);
        // Block 1 was used up to its last byte, so this call starts block 2 with a new key.
        pieces->Decrypt(b.data() + 2048, 952);
        EXPECT_EQ(pieces->Position(), 3000u);
        // Bytes 0 to 9 are left out because pieces skipped them and b still has the original data
        // there.
        EXPECT_TRUE(std::equal(a.begin() + 10, a.begin() + 1020, b.begin() + 10));
        EXPECT_TRUE(std::equal(a.begin() + 2018, a.end(), b.begin() + 2018));
        EXPECT_TRUE(std::equal(b.begin() + 1020, b.begin() + 2018, data.begin() + 1020)) << "skipped bytes";
    }
}

} // namespace
