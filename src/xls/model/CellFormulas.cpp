/*
 * Stores what belongs to formula cells in numbered slots, each being a compiled formula, a member
 * of a shared group, or raw bytes with the value read. MakeOwn turns the last two forms into the
 * first; a set formula pointer overrides the other fields, which is why the lookups test it first.
 * Freed slots are reused, and texts lie apart in a map by slot number, so each path that changes
 * or frees a slot must also keep that map in step.
 */
#include "xls/model/CellFormulas.h"

#include "xls/formula/CompiledFormula.h"

#include <algorithm>

// Defined here, where the compiled formula is a complete type, because destroying the unique_ptr
// members needs its full definition.
TXLSCellFormulas::TXLSCellFormulas() = default;
TXLSCellFormulas::~TXLSCellFormulas() = default;

std::uint32_t TXLSCellFormulas::AddGroup(TXLSSharedFormula shared)
{
    groups_.push_back(std::move(shared));
    // The size after the insertion is the number of the new group counted from 1, which leaves 0
    // to mean no group.
    return static_cast<std::uint32_t>(groups_.size());
}

const TXLSSharedFormula* TXLSCellFormulas::Group(std::uint32_t group) const
{
    return group >= 1 && group <= groups_.size() && groups_[group - 1].formula ? &groups_[group - 1] : nullptr;
}

std::uint32_t TXLSCellFormulas::NewSlot()
{
    std::uint32_t slot;
    // The slot freed last is taken first. Remove has reset it, so old and new slots alike start
    // with default fields.
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    slots_[slot].used = true;
    return slot;
}

std::uint32_t TXLSCellFormulas::Add(std::unique_ptr<TXLSCompiledFormula> formula)
{
    const std::uint32_t slot = NewSlot();
    slots_[slot].formula = std::move(formula);
    return slot;
}

std::uint32_t TXLSCellFormulas::AddMember(std::uint32_t group, const Variant& value)
{
    const std::uint32_t slot = NewSlot();
    slots_[slot].group = group;
    SetMemberValue(slot, value);
    return slot;
}

std::uint32_t TXLSCellFormulas::AddKept(std::span<const std::uint8_t> bytes, const Variant& value)
{
    // keptSize has 16 bits, so at most 65535 bytes are kept.
    const std::uint32_t size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 0xFFFF));
    std::uint8_t* piece = chunks_.Append(size);
    std::copy_n(bytes.data(), size, piece);
    // The piece just appended lies in the last chunk, so this must be read before anything else is
    // appended.
    const std::size_t chunk = chunks_.Count() - 1;
    const std::uint32_t slot = NewSlot();
    // The group field doubles as a position here: chunk 2 with offset 0x30 is stored as
    // 0x00020030, and KeptOf splits it again. A keptSize above 0 marks this use.
    Slot& s = slots_[slot];
    // (a chunk holds at most 64 KiB, so the offset fits the low half)
    s.group = static_cast<std::uint32_t>(chunk) << 16 | static_cast<std::uint32_t>(piece - chunks_[chunk]);
    s.keptSize = static_cast<std::uint16_t>(size);
    SetMemberValue(slot, value);
    return slot;
}

std::span<const std::uint8_t> TXLSCellFormulas::KeptOf(std::uint32_t slot) const
{
    if (slot >= slots_.size() || slots_[slot].formula || slots_[slot].keptSize == 0)
        return {};
    const Slot& s = slots_[slot];
    return {chunks_[s.group >> 16] + (s.group & 0xFFFF), s.keptSize};
}

void TXLSCellFormulas::Remove(std::uint32_t slot)
{
    // Without the test for use, a second removal would put the slot on the free list twice and two
    // cells would later share it.
    if (slot >= slots_.size() || !slots_[slot].used)
        return;
    // The text goes before the slot is reset, since the reset clears the type that tells there is
    // one.
    if (slots_[slot].valueType == valueText)
        texts_.erase(slot);
    slots_[slot] = Slot{};
    free_.push_back(slot);
}

TXLSCompiledFormula* TXLSCellFormulas::Own(std::uint32_t slot) const
{
    return slot < slots_.size() ? slots_[slot].formula.get() : nullptr;
}

std::uint32_t TXLSCellFormulas::GroupOf(std::uint32_t slot) const
{
    // For kept bytes the group field is a byte position, so it must not be returned as a group
    // number.
    return slot < slots_.size() && !slots_[slot].formula && slots_[slot].keptSize == 0 ? slots_[slot].group : 0;
}

Variant TXLSCellFormulas::MemberValue(std::uint32_t slot) const
{
    if (slot >= slots_.size())
        return Variant();
    const Slot& s = slots_[slot];
    switch (s.valueType) {
    case valueNumber:
        return Variant(s.number);
    case valueBoolean:
        return Variant(s.number != 0);
    case valueError:
        return Variant::error(static_cast<std::int32_t>(s.number));
    case valueText: {
        const auto it = texts_.find(slot);
        return Variant(it == texts_.end() ? std::u16string() : it->second);
    }
    default:
        return Variant();
    }
}

void TXLSCellFormulas::SetMemberValue(std::uint32_t slot, const Variant& value)
{
    if (slot >= slots_.size())
        return;
    Slot& s = slots_[slot];
    if (s.valueType == valueText)
        texts_.erase(slot);
    // The slot is empty until a case below fills it, so a value of another type reads back as
    // empty.
    s.valueType = valueEmpty;
    s.number = 0;
    switch (value.type()) {
    case Variant::Type::Integer:
    case Variant::Type::Double:
    // A date is kept as its plain number and comes back from MemberValue as a number.
    case Variant::Type::Date:
        s.valueType = valueNumber;
        s.number = value.asDouble();
        break;
    case Variant::Type::Boolean:
        s.valueType = valueBoolean;
        s.number = value.asBoolean() ? 1 : 0;
        break;
    case Variant::Type::Error:
        s.valueType = valueError;
        s.number = value.errorCode();
        break;
    case Variant::Type::String:
        s.valueType = valueText;
        texts_[slot] = value.asString();
        break;
    default:
        break;
    }
}

TXLSCompiledFormula& TXLSCellFormulas::MakeOwn(std::uint32_t slot, std::unique_ptr<TXLSCompiledFormula> formula)
{
    Slot& s = slots_[slot];
    // The value must be taken before the text and type are cleared below. The slot must exist and
    // the formula must not be null, as neither is tested.
    formula->lastValue = MemberValue(slot);
    if (s.valueType == valueText)
        texts_.erase(slot);
    s.valueType = valueEmpty;
    // Clearing the size ends the use of the kept bytes. The group field may keep its number,
    // because GroupOf gives 0 once a formula is set.
    s.keptSize = 0;
    s.formula = std::move(formula);
    return *s.formula;
}
