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
    // A function of the file format that formula text cannot call (DATEDIF, LENB, ...): files
    // keep it by number, with the value class throughout.
    bool fileOnly = false;

    // The class of argument i (1-based).
    std::int32_t ArgClass(int i) const
    {
        return i >= 1 && i <= static_cast<int>(classes.size()) ? classes[i - 1] - '0' : defaultClass;
    }
};

// The worksheet functions of the file format: the 234 that formula text may call, by name and by
// number, and those only files hold, by number. The decoder, the compiler and the formula text
// all look functions up here.
class THashFunc {
public:
    THashFunc();
    THashFunc(const THashFunc&) = delete;
    THashFunc& operator=(const THashFunc&) = delete;
    // One table for every formula book: it never changes once built.
    static const THashFunc& Shared();

    // Upper-cased lookup among the functions text may call; nullptr when unknown.
    const THashFuncEntry* FindByName(std::u16string_view name) const;
    // Every function the library knows by number, those only files hold too; nullptr for a number
    // known nowhere.
    const THashFuncEntry* FindByNumber(std::int32_t number) const;
    // The name a call of the number shows: the function's, or "_FUNCTION" and the number for one
    // known nowhere (a text the parser refuses, never another call).
    std::u16string CallName(std::int32_t number) const;
    // The text-callable function's name; empty otherwise.
    std::u16string GetName(std::int32_t number) const;
    // The text-callable function's argument count (-1 variable); -2 otherwise.
    std::int32_t GetArgCount(std::int32_t number) const;
    int Count() const { return static_cast<int>(byName_.size()); }

private:
    void AddFunc(const char* name, std::int32_t number, std::int32_t defaultClass, std::int32_t argCount,
                 std::int32_t resultClass, const char* classes = "");

    std::unordered_map<std::u16string, THashFuncEntry> byName_;
    std::unordered_map<std::int32_t, THashFuncEntry> fileOnly_;
    std::unordered_map<std::int32_t, const THashFuncEntry*> byNumber_;
};

// Upper case of ASCII letters; other characters unchanged.
std::u16string FormulaUpper(std::u16string_view text);
