#pragma once

#include "xls/formula/StructureChange.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TMsoDrawing;
class TMsoShapeContainer;
class TMSOShapePictureFrame;
class TMSOShapeTextBox;
struct TMSOPicture;

// A shape as the sheet's users see it.
class TXLSShape {
public:
    explicit TXLSShape(TMsoShapeContainer* shape) : shape_(shape) {}
    TMsoShapeContainer* Container() const { return shape_; }
    bool GetVisible() const;
    void SetVisible(bool visible);

private:
    TMsoShapeContainer* shape_;
};

// A picture placed on the sheet.
class TXLSPicture : public TXLSShape {
public:
    explicit TXLSPicture(TMSOShapePictureFrame* frame);
    TMSOShapePictureFrame* Frame() const { return frame_; }
    // The store entry it shows, nullptr when there is none.
    TMSOPicture* Picture() const;
    int Row() const;
    int Column() const;

private:
    TMSOShapePictureFrame* frame_;
};

// A cell note: its text box's cell, text, author and visibility.
class TXLSComment {
public:
    explicit TXLSComment(TMSOShapeTextBox* box) : box_(box) {}
    TMSOShapeTextBox* Box() const { return box_; }
    int Row() const;
    int Column() const;
    const std::u16string& GetText() const;
    void SetText(const std::u16string& text);
    const std::u16string& GetAuthor() const;
    void SetAuthor(const std::u16string& author);
    bool GetVisible() const;
    void SetVisible(bool visible);

private:
    TMSOShapeTextBox* box_;
};

// The notes of one sheet, at most one per cell, in creation order. Rows and columns are 0-based.
// They follow the rows and columns of their sheet: notes of deleted cells go, the others move with
// their cells.
class TXLSComments : public IXLSReferenceHolder {
public:
    explicit TXLSComments(TMsoDrawing& drawing) : drawing_(drawing) {}
    ~TXLSComments() override;

    // An insert that would push a note off the sheet is refused.
    bool CanFollow(const TXLSStructureChange& change) const override;
    void Follow(const TXLSStructureChange& change) override;

    int Count() const { return static_cast<int>(comments_.size()); }
    // 1-based; nullptr outside 1..Count.
    TXLSComment* Get(int index) const;
    // Wraps a text box read from a file.
    TXLSComment* Add(TMSOShapeTextBox* box);
    TXLSComment* Find(int row, int column) const;
    // The cell's note, a new empty one when it has none.
    TXLSComment* FindOrAdd(int row, int column);
    // false when the cell has no note.
    bool Delete(int row, int column);
    // The note moves to another cell; a note there is deleted first. false when the source has none.
    bool Move(int row, int column, int toRow, int toColumn);
    // The notes whose cell lies in the rectangle (corners included; a negative bound leaves that
    // side open).
    void DeleteInRect(int topRow, int leftColumn, int rightColumn, int bottomRow);
    // The notes in the rectangle (bounds as above) move by the deltas, their anchors with them
    // (clamped to the sheet);
    // a note outside the rectangle at a cell one of them reaches is deleted.
    void MoveInRect(int topRow, int leftColumn, int columnDelta, int rowDelta, int rightColumn,
                    int bottomRow);

private:
    static bool InRect(const TXLSComment& note, int topRow, int leftColumn, int rightColumn, int bottomRow);
    static std::uint32_t Key(int row, int column)
    {
        return static_cast<std::uint32_t>(row) << 8 | static_cast<std::uint32_t>(column & 0xFF);
    }
    void Remove(std::size_t index);

    TMsoDrawing& drawing_;
    std::vector<std::unique_ptr<TXLSComment>> comments_;
    std::unordered_map<std::uint32_t, TXLSComment*> byCell_;
};

// The pictures of one sheet.
class TXLSShapes {
public:
    int Count() const { return static_cast<int>(pictures_.size()); }
    // 1-based; nullptr outside.
    TXLSPicture* Get(int index) const;
    TXLSPicture* Add(TMSOShapePictureFrame* frame);
    void Clear() { pictures_.clear(); }

private:
    std::vector<std::unique_ptr<TXLSPicture>> pictures_;
};
