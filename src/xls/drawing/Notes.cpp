/*
 * Gives cell notes and pictures a public face over the shapes of a sheet drawing. The wrappers
 * hold no content of their own: text, author, position and visibility are read from and written to
 * the shape behind them. TXLSComments owns the note wrappers in a list and also indexes them by
 * cell in byCell_, so whatever changes a note's cell must update both the box and that index.
 * Follow turns row and column changes into block deletes and moves, which end in Remove and
 * MoveInRect.
 */
#include "xls/drawing/Notes.h"

#include "xls/drawing/SheetDrawing.h"

#include <algorithm>

bool TXLSShape::GetVisible() const
{
    return shape_->GetVisible();
}

void TXLSShape::SetVisible(bool visible)
{
    shape_->SetVisible(visible);
}

TXLSPicture::TXLSPicture(TMSOShapePictureFrame* frame) : TXLSShape(frame), frame_(frame) {}

TMSOPicture* TXLSPicture::Picture() const
{
    return frame_->picture;
}

// A picture has no cell of its own; its position is the top-left cell of the anchor.
int TXLSPicture::Row() const
{
    return frame_->Anchor().row1;
}

int TXLSPicture::Column() const
{
    return frame_->Anchor().col1;
}

// The note's cell is stored in the box apart from the anchor, which only says where the box is
// drawn.
int TXLSComment::Row() const
{
    return box_->row;
}

int TXLSComment::Column() const
{
    return box_->column;
}

const std::u16string& TXLSComment::GetText() const
{
    return box_->text;
}

void TXLSComment::SetText(const std::u16string& text)
{
    box_->text = text;
}

const std::u16string& TXLSComment::GetAuthor() const
{
    return box_->author;
}

void TXLSComment::SetAuthor(const std::u16string& author)
{
    box_->author = author;
}

bool TXLSComment::GetVisible() const
{
    return box_->GetVisible();
}

void TXLSComment::SetVisible(bool visible)
{
    box_->SetVisible(visible);
}

TXLSComments::~TXLSComments() = default;

TXLSComment* TXLSComments::Get(int index) const
{
    // Indexes run from 1 to Count(), while the vector counts from 0.
    if (index < 1 || index > Count())
        return nullptr;
    return comments_[static_cast<std::size_t>(index - 1)].get();
}

// The box must already have its row and column, since they form the key. If the cell is taken, the
// index points to the newer note while the older one stays in the list.
TXLSComment* TXLSComments::Add(TMSOShapeTextBox* box)
{
    comments_.push_back(std::make_unique<TXLSComment>(box));
    TXLSComment* comment = comments_.back().get();
    byCell_[Key(box->row, box->column)] = comment;
    return comment;
}

TXLSComment* TXLSComments::Find(int row, int column) const
{
    // Limits of a sheet with 65536 rows and 256 columns, checked before a key is formed.
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return nullptr;
    auto found = byCell_.find(Key(row, column));
    return found == byCell_.end() ? nullptr : found->second;
}

TXLSComment* TXLSComments::FindOrAdd(int row, int column)
{
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return nullptr;
    if (TXLSComment* comment = Find(row, column))
        return comment;
    return Add(drawing_.AddNoteBox(row, column));
}

// The order matters: the key and the box are read through the wrapper, so it is destroyed after
// that, and the shape behind it goes last.
void TXLSComments::Remove(std::size_t index)
{
    TXLSComment* comment = comments_[index].get();
    auto keyed = byCell_.find(Key(comment->Row(), comment->Column()));
    // The index entry may belong to another note on the same cell, which must stay findable.
    if (keyed != byCell_.end() && keyed->second == comment)
        byCell_.erase(keyed);
    TMSOShapeTextBox* box = comment->Box();
    comments_.erase(comments_.begin() + static_cast<std::ptrdiff_t>(index));
    drawing_.RemoveShape(box);
}

bool TXLSComments::Delete(int row, int column)
{
    TXLSComment* comment = Find(row, column);
    if (!comment)
        return false;
    // The index gives a pointer, but Remove needs the position in the list.
    for (std::size_t i = 0; i < comments_.size(); ++i)
        if (comments_[i].get() == comment) {
            Remove(i);
            break;
        }
    return true;
}

bool TXLSComments::Move(int row, int column, int toRow, int toColumn)
{
    if (!Find(row, column) || toRow < 0 || toRow > 65535 || toColumn < 0 || toColumn > 255)
        return false;
    if (row == toRow && column == toColumn)
        return true;
    // A rectangle of one cell. From row 2, column 3 to row 5, column 1 the deltas are -2 columns
    // and +3 rows; a note already at the target is replaced.
    MoveInRect(row, column, toColumn - column, toRow - row, column, row);
    return true;
}

// Changes nothing, so it can be asked before Follow. One note that would be pushed off is enough
// for false.
bool TXLSComments::CanFollow(const TXLSStructureChange& change) const
{
    if (change.shift.count <= 0 || !change.LinesOf(static_cast<std::int32_t>(drawing_.SheetId())))
        return true;
    const TXLSStructureShift& shift = change.shift;
    for (const auto& note : comments_) {
        // The position along the shifted axis comes first: the row when rows shift, otherwise the
        // column.
        const int along = shift.rows ? note->Row() : note->Column();
        const int across = shift.rows ? note->Column() : note->Row();
        if (shift.PushesOff(along, along, across, across))
            return false;
    }
    return true;
}

void TXLSComments::Follow(const TXLSStructureChange& change)
{
    if (comments_.empty() || !change.LinesOf(static_cast<std::int32_t>(drawing_.SheetId())))
        return;
    // Adapter that passes the block operations on to the private methods, keeping their argument
    // order.
    struct Blocks {
        TXLSComments& notes;
        void DeleteCells(int r1, int c1, int c2, int r2) { notes.DeleteInRect(r1, c1, c2, r2); }
        void MoveCells(int r1, int c1, int dCol, int dRow, int c2, int r2)
        {
            notes.MoveInRect(r1, c1, dCol, dRow, c2, r2);
        }
    } blocks{*this};
    FollowCellBlocks(change, blocks);
}

// A negative bottom row or right column leaves that side open, so the block runs to the edge of
// the sheet.
bool TXLSComments::InRect(const TXLSComment& note, int topRow, int leftColumn, int rightColumn, int bottomRow)
{
    return note.Row() >= topRow && (bottomRow < 0 || note.Row() <= bottomRow) && note.Column() >= leftColumn &&
           (rightColumn < 0 || note.Column() <= rightColumn);
}

void TXLSComments::DeleteInRect(int topRow, int leftColumn, int rightColumn, int bottomRow)
{
    // Runs backwards because Remove closes the gap in the list; the indexes still to visit stay
    // valid.
    for (std::size_t i = comments_.size(); i-- > 0;) {
        if (InRect(*comments_[i], topRow, leftColumn, rightColumn, bottomRow))
            Remove(i);
    }
}

void TXLSComments::MoveInRect(int topRow, int leftColumn, int columnDelta, int rowDelta, int rightColumn,
                              int bottomRow)
{
    // All keys are taken out before any note is placed. Otherwise, with notes in rows 1 and 2
    // moving down by one, the first could meet the second on row 2 and remove it.
    std::vector<TXLSComment*> moving;
    for (std::size_t i = comments_.size(); i-- > 0;) {
        TXLSComment* c = comments_[i].get();
        if (InRect(*c, topRow, leftColumn, rightColumn, bottomRow)) {
            byCell_.erase(Key(c->Row(), c->Column()));
            moving.push_back(c);
        }
    }
    // Positions stop at the sheet's edge instead of wrapping in 16 bits: row 65534 moved by 5
    // becomes 65535.
    auto clampRow = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); };
    auto clampColumn = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 255)); };
    for (TXLSComment* c : moving) {
        TMSOShapeTextBox* box = c->Box();
        box->row = clampRow(box->row + rowDelta);
        box->column = clampColumn(box->column + columnDelta);
        // A note that stays outside the rectangle gives way to the one moved onto its cell.
        if (TXLSComment* there = Find(box->row, box->column)) {
            // Clamping can also bring two moved notes to one cell. The one found was placed
            // earlier in this loop, so removing it leaves no dangling pointer among those still to
            // come.
            for (std::size_t i = 0; i < comments_.size(); ++i)
                if (comments_[i].get() == there) {
                    Remove(i);
                    break;
                }
        }
        byCell_[Key(box->row, box->column)] = c;
        // The drawn box moves by the same deltas and keeps its size in cells unless an edge clamps
        // it.
        TMsoFbtClientAnchor& a = box->Anchor();
        a.row1 = clampRow(a.row1 + rowDelta);
        a.row2 = clampRow(a.row2 + rowDelta);
        a.col1 = clampColumn(a.col1 + columnDelta);
        a.col2 = clampColumn(a.col2 + columnDelta);
    }
}

TXLSPicture* TXLSShapes::Get(int index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return pictures_[static_cast<std::size_t>(index - 1)].get();
}

// The returned pointer survives later additions, because the vector moves only the owning
// pointers, not the pictures.
TXLSPicture* TXLSShapes::Add(TMSOShapePictureFrame* frame)
{
    pictures_.push_back(std::make_unique<TXLSPicture>(frame));
    return pictures_.back().get();
}
