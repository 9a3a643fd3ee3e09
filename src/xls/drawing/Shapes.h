#pragma once

#include "xls/drawing/MsoRecords.h"
#include "xls/formula/CompiledFormula.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TMsoDrawing;
class TXLSFormulaBook;
class TXLSCustomChart;
struct TMSOPicture;

// Shape types (the Sp instance) and object types (the OBJ record's ot) the library knows.
enum : std::uint16_t {
    msoShapePictureFrame = 75,
    msoShapeHostControl = 201,
    msoShapeTextBox = 202,
};
enum : std::uint16_t {
    objChart = 5,
    objText = 6,
    objPicture = 8,
    objCheckBox = 11,
    objListBox = 18,
    objComboBox = 20,
    objNote = 25,
};

// The kind of list (in an OBJ record's list data) of an autofilter's drop-down arrow.
constexpr std::uint8_t listAutofilter = 3;

enum class TMsoShapeKind { Note, PictureFrame, HostControl, Chart, CheckBox, Picture, ComboBox, ListBox };

// A formula sub-record of an OBJ record (a picture's link, a control's linked cell or its list's
// source range): the body as read and, where its tokens decode, their formula. The token count
// stands at countAt, the tokens six bytes after it; a count at 2 follows the size of the formula
// data.
struct TObjFormula {
    std::uint16_t type = 0;
    std::unique_ptr<TXLSBlob> body;
    std::unique_ptr<TXLSCompiledFormula> formula;
    std::uint32_t countAt = 2;

    // The formula of the body's tokens (BIFF8); none without a book or when they do not decode.
    void Decode(TXLSFormulaBook* book);
    // The body to write: the formula compiled again in the value class in place of the old
    // tokens, the count and the size of the formula data patched; the body as read without one.
    std::unique_ptr<TXLSBlob> Build(TXLSFormulaBook* book) const;
};

// One shape of a sheet drawing: its shape record, properties, anchor, and what its OBJ record holds.
class TMsoShapeContainer {
public:
    TMsoShapeContainer(TMsoDrawing* drawing, const TMsoFbtSp& sp) : sp_(sp), drawing_(drawing) {}
    virtual ~TMsoShapeContainer();
    TMsoShapeContainer(const TMsoShapeContainer&) = delete;
    TMsoShapeContainer& operator=(const TMsoShapeContainer&) = delete;

    virtual TMsoShapeKind Kind() const = 0;
    // Bytes of the SpContainer with all its records.
    virtual std::uint32_t GetSize() const;
    // Parses an OBJ record body: the common part (ot, id, options) and the formula; 1 when it held
    // the common part, else -1.
    virtual int ReadObj(const TXLSBlob& body);
    virtual bool GetVisible() const;
    virtual void SetVisible(bool visible);
    // The SpContainer's records.
    void WriteDrawing(TXLSBlob& blob) const;
    // What follows the shape's MSODRAWING: its OBJ, text and chart records.
    virtual void WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const = 0;
    // Takes over the records of a shape read before its object type was known.
    void TakeRecords(TMsoShapeContainer& from);
    // Every formula the shape's OBJ record holds.
    virtual void ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit);

    TMsoFbtSp& Sp() { return sp_; }
    const TMsoFbtSp& Sp() const { return sp_; }
    TMsoFbtOpt& Opt();
    const TMsoFbtOpt* OptIfAny() const { return opt_.get(); }
    TMsoFbtOpt& SecondOpt();
    const TMsoFbtOpt* SecondOptIfAny() const { return opt2_.get(); }
    TMsoFbtClientAnchor& Anchor();
    const TMsoFbtClientAnchor* AnchorIfAny() const { return anchor_.get(); }
    TMsoDrawing* Drawing() const { return drawing_; }

    std::uint16_t objectId = 0;
    std::uint16_t objectType = 0;
    std::uint16_t objectOptions = 0;
    bool objectRead = false;
    double width = 0, height = 0; // points
    std::unique_ptr<TObjFormula> pictureFormula;

protected:
    // The formula book of the drawing's workbook; nullptr when there is none.
    TXLSFormulaBook* Formulas() const;
    // ftCmo with the given options.
    std::unique_ptr<TXLSRecord> StartObj(std::uint16_t options) const;
    // OBJ (ftCmo, the formula when there is one, ftEnd).
    void WriteSimpleObj(TXLSBlobList& pieces, std::uint16_t options, std::int32_t cf,
                        std::int32_t pioGrbit) const;
    // ClientTextbox MSODRAWING, TXO and its text and runs CONTINUE records.
    static void WriteText(TXLSBlobList& pieces, std::uint16_t maxData, const std::u16string& text,
                          std::uint16_t options);

    TMsoFbtSp sp_;
    std::unique_ptr<TMsoFbtOpt> opt_, opt2_;
    std::unique_ptr<TMsoFbtClientAnchor> anchor_;
    TMsoDrawing* drawing_;
};

// A cell note: a text box at a cell, hidden until shown.
class TMSOShapeTextBox : public TMsoShapeContainer {
public:
    using TMsoShapeContainer::TMsoShapeContainer;
    TMsoShapeKind Kind() const override { return TMsoShapeKind::Note; }
    std::uint32_t GetSize() const override { return TMsoShapeContainer::GetSize() + 8; }
    void SetVisible(bool visible) override;
    void WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const override;

    std::uint16_t row = 0, column = 0;
    std::uint16_t noteOptions = 0;
    std::u16string author, text;
    // The box keeps the anchor a file gave it inside the sheet; a new note is placed beside its cell
    // when written.
    bool keepsAnchor = false;
    // A NOTE record ties the box to its cell. A box read without one is kept as a shape only, as
    // read: no cell's note, no NOTE record written.
    bool cellNote = true;
};

// A picture placed at a cell; the store entry it shows.
class TMSOShapePictureFrame : public TMsoShapeContainer {
public:
    using TMsoShapeContainer::TMsoShapeContainer;
    TMsoShapeKind Kind() const override { return TMsoShapeKind::PictureFrame; }
    int ReadObj(const TXLSBlob& body) override;
    void SetVisible(bool visible) override;
    void WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const override;

    std::int32_t cf = 0xFFFF;
    std::int32_t pioGrbit = 0;
    TMSOPicture* picture = nullptr;
};

// A control read before its OBJ record says which kind it is.
class TMSOShapeHostControl : public TMsoShapeContainer {
public:
    using TMsoShapeContainer::TMsoShapeContainer;
    TMsoShapeKind Kind() const override { return TMsoShapeKind::HostControl; }
    void WriteObjects(TXLSBlobList&, std::uint16_t) const override {}
};

class TMSOShapeChart : public TMsoShapeContainer {
public:
    using TMsoShapeContainer::TMsoShapeContainer;
    ~TMSOShapeChart() override;
    TMsoShapeKind Kind() const override { return TMsoShapeKind::Chart; }
    void WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const override;

    std::unique_ptr<TXLSCustomChart> chart;
};

class TMSOShapeCheckBox : public TMsoShapeContainer {
public:
    using TMsoShapeContainer::TMsoShapeContainer;
    TMsoShapeKind Kind() const override { return TMsoShapeKind::CheckBox; }
    std::uint32_t GetSize() const override { return TMsoShapeContainer::GetSize() + 8; }
    void WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const override;

    std::u16string text;
};

class TMSOShapePicture : public TMsoShapeContainer {
public:
    using TMsoShapeContainer::TMsoShapeContainer;
    TMsoShapeKind Kind() const override { return TMsoShapeKind::Picture; }
    int ReadObj(const TXLSBlob& body) override;
    void WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const override;

    std::u16string text;
    std::int32_t cf = -1, pioGrbit = -1;
};

// Combo and list boxes: their scroll bar kept as read, the formula of the linked cell and the list
// data with the formula of its source range.
class TMSOShapeListControl : public TMsoShapeContainer {
public:
    using TMsoShapeContainer::TMsoShapeContainer;
    int ReadObj(const TXLSBlob& body) override;
    void WriteObjects(TXLSBlobList& pieces, std::uint16_t maxData) const override;
    void ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit) override;
    // The kind of list the list data names (3 an autofilter's drop-down); 0 when it names none.
    std::uint8_t ListClass() const;

    std::unique_ptr<TXLSBlob> sbs;
    std::unique_ptr<TObjFormula> sbsFormula, lbsData;
};

class TMSOShapeComboBox : public TMSOShapeListControl {
public:
    using TMSOShapeListControl::TMSOShapeListControl;
    TMsoShapeKind Kind() const override { return TMsoShapeKind::ComboBox; }

    bool autofilter = false;
    std::uint16_t row = 0, column = 0;
};

class TMSOShapeListBox : public TMSOShapeListControl {
public:
    using TMSOShapeListControl::TMSOShapeListControl;
    TMsoShapeKind Kind() const override { return TMsoShapeKind::ListBox; }
};
