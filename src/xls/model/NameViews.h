#pragma once

#include "xls/core/Variant.h"
#include "xls/model/Range.h"

#include <memory>
#include <string>

class TXLSWorkbook;
class TXLSCustomNames;
struct TXLSCustomName;

class TXLSName;
class TXLSNames;
using IXLSName = std::shared_ptr<TXLSName>;
using IXLSNames = std::shared_ptr<TXLSNames>;

// Automation-style view of one defined name; it owns nothing and lives no longer than the name.
class TXLSName {
public:
    TXLSName(TXLSWorkbook& book, TXLSCustomName& name) : book_(book), name_(name) {}

    std::u16string Name() const;
    // "=" and the formula's text.
    std::u16string RefersTo() const;
    // The one area the name refers to; an empty range for anything else.
    IXLSRange RefersToRange() const;
    int SetRefersTo(const std::u16string& formulaText);
    void SetName(const std::u16string& text);
    // Position in its collection, 1-based.
    int Index() const;
    bool GetVisible() const;
    void SetVisible(bool visible);
    // The name goes; the view must not be used after.
    void Delete();

private:
    TXLSWorkbook& book_;
    TXLSCustomName& name_;
};

// Automation-style view of the names of one scope.
class TXLSNames {
public:
    TXLSNames(TXLSWorkbook& book, TXLSCustomNames& names) : book_(book), names_(names) {}

    // A number selects by position, anything else by the name's text (exact); nullptr when none.
    IXLSName Item(const Variant& index) const;
    int Count() const;
    // Adds through the collection's rules; nullptr when the name or formula is refused.
    IXLSName AddVisible(const std::u16string& name, const std::u16string& refersTo, bool visible);
    IXLSName Add(const std::u16string& name, const std::u16string& refersTo)
    {
        return AddVisible(name, refersTo, true);
    }

private:
    IXLSName View(TXLSCustomName* name) const;

    TXLSWorkbook& book_;
    TXLSCustomNames& names_;
};
