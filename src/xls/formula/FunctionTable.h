#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Operand classes of formula tokens.
enum : std::int32_t {
    classReference = 0,
    classValue = 1,
    classArray = 2,
};

// One built-in worksheet function: its BIFF number, argument count (-1 variable) and classes.
struct THashFuncEntry {
    std::u16string name;
    std::int32_t number = 0;
    std::int32_t argCount = 0;
    std::int32_t resultClass = classValue;
    std::int32_t defaultClass = classValue;
    // Digit i (1-based) is the class of argument i.
    std::string classes;

    // The class of argument i (1-based).
    std::int32_t ArgClass(int i) const
    {
        return i >= 1 && i <= static_cast<int>(classes.size()) ? classes[i - 1] - '0' : defaultClass;
    }
};

// The 234 built-in functions that formula text may call, by name and by number.
class THashFunc {
public:
    THashFunc();
    // One table for every formula book: it never changes once built.
    static const THashFunc& Shared();

    // Upper-cased lookup; nullptr when unknown.
    const THashFuncEntry* FindByName(std::u16string_view name) const;
    // Empty when unknown.
    std::u16string GetName(std::int32_t number) const;
    // -2 when unknown.
    std::int32_t GetArgCount(std::int32_t number) const;
    int Count() const { return static_cast<int>(byName_.size()); }

private:
    void AddFunc(const char* name, std::int32_t number, std::int32_t defaultClass, std::int32_t argCount,
                 std::int32_t resultClass, const char* classes = "");

    std::unordered_map<std::u16string, THashFuncEntry> byName_;
    std::unordered_map<std::int32_t, std::u16string> byNumber_;
};

// Worksheet functions of the file format that the table leaves out (DATEDIF, LENB, ...): a formula
// read from a file keeps them by number. Their name and argument count (-1 variable); false for a
// number not among them.
bool FileOnlyFunction(std::int32_t number, std::u16string& name, std::int32_t& argCount);

// Upper case of ASCII letters; other characters unchanged.
std::u16string FormulaUpper(std::u16string_view text);
