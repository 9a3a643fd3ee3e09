/*
 * Keeps the shapes of one sheet: it creates notes, filter arrows and pictures, reads them from a
 * file, moves them with inserted or deleted cells and writes them out. Reading is spread over
 * several records that share state. A shape record makes pending_, the OBJ record that follows
 * completes it, appends it and makes it current_, a TXO gives current_ its text, and a NOTE ties a
 * box to its cell by object id. FinishRead must come after the last record, as it derives sizes
 * and fills the lists of notes and pictures. Before WriteRecords, AssignShapeIds has to run,
 * because the ids it sets are written there.
 */
#include "xls/drawing/SheetDrawing.h"

#include "xls/core/BiffWrite.h"
#include "xls/core/XLSCodePage.h"
#include "xls/core/XLSResult.h"
#include "xls/drawing/Chart.h"
#include "xls/drawing/DrawingGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The pixel size of a PNG or JPEG picture; false when the header does not tell.
bool PixelSize(std::uint8_t type, const std::uint8_t* p, std::uint32_t n, std::uint32_t& w, std::uint32_t& h)
{
    // Both formats store numbers with the high byte first. These helpers do not check the bounds,
    // so the length is tested before they are used.
    auto be16 = [&](std::uint32_t at) { return std::uint32_t{p[at]} << 8 | p[at + 1]; };
    auto be32 = [&](std::uint32_t at) { return be16(at) << 16 | be16(at + 2); };
    if (type == msoPicturePNG) {
        // The first chunk's name is at bytes 12 to 15, the width at 16 and the height at 20, so 24
        // bytes are enough.
        if (n < 24 || p[12] != 'I' || p[13] != 'H' || p[14] != 'D' || p[15] != 'R')
            return false;
        w = be32(16);
        h = be32(20);
        return w > 0 && h > 0;
    }
    if (type == msoPictureJPEG) {
        // Starts behind the two byte start marker and goes from segment to segment until a frame
        // header gives the size.
        std::uint32_t at = 2;
        while (at + 9 < n) {
            if (p[at] != 0xFF)
                return false;
            const std::uint8_t marker = p[at + 1];
            // The markers 0xC0 to 0xCF start a frame, apart from 0xC4, 0xC8 and 0xCC, which have
            // other uses.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
                // Behind the marker come the length (2 bytes) and the sample precision (1), then
                // the height before the width.
                h = be16(at + 5);
                w = be16(at + 7);
                return w > 0 && h > 0;
            }
            // A segment's length counts its own two bytes but not the marker: a segment at 2 with
            // length 16 is followed by one at 20. Even a length of 0 moves on by 2, so the loop
            // ends.
            at += 2 + be16(at + 2);
        }
    }
    return false;
}

// The box of a new note, in points.
constexpr double noteWidth = 96.0, noteHeight = 55.5;

// A missing piece gives an empty blob, so the caller always has a body to parse.
std::unique_ptr<TXLSBlob> Body(const TXLSBlobList& pieces, std::int32_t index)
{
    const TXLSBlob* piece = pieces.GetBlob(index);
    auto copy = std::make_unique<TXLSBlob>(piece ? piece->GetLength() : 0);
    if (piece)
        copy->AppendBlob(*piece);
    return copy;
}

// A BIFF5 note: NOTE with the row, the column, the byte count of the whole text (at most 0xFFFF)
// and up to 2048 of its bytes; the rest follows in NOTE records with row 0xFFFF, column 0 and
// the count of the bytes they hold. The text is cut between characters.
void WriteBiff5Note(TXLSBlobList& pieces, const TMSOShapeTextBox& box)
{
    constexpr std::size_t pieceBytes = 2048;
    // Starting with one empty part means that a note without text still gets its NOTE record.
    std::vector<std::string> parts(1);
    std::size_t total = 0;
    const std::u16string_view text = box.text;
    for (std::size_t i = 0; i < text.size();) {
        // A surrogate pair is converted as one character, so it is not cut between two records.
        const bool pair = text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() &&
                          text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
        const std::string bytes = WideToAnsi(text.substr(i, pair ? 2 : 1));
        // The count is one word, so the text ends before the first character that would take it
        // past 0xFFFF bytes.
        if (total + bytes.size() > 0xFFFF)
            break;
        if (parts.back().size() + bytes.size() > pieceBytes)
            parts.emplace_back();
        parts.back() += bytes;
        total += bytes.size();
        i += pair ? 2 : 1;
    }
    for (std::size_t k = 0; k < parts.size(); ++k) {
        TXLSRecord note(rid::NOTE, static_cast<std::uint32_t>(6 + parts[k].size()));
        note.AddWord(k == 0 ? box.row : 0xFFFF);
        note.AddWord(k == 0 ? box.column : 0);
        // For a text of 5000 single-byte characters the parts are 2048, 2048 and 904 bytes; the
        // first record states 5000, the others 2048 and 904.
        note.AddWord(static_cast<std::uint16_t>(k == 0 ? total : parts[k].size()));
        note.AddAnsiString(parts[k]);
        note.Finish();
        pieces.AppendBlob(note);
    }
}

} // namespace

TMsoDrawing::TMsoDrawing(TMSODrawingGroup& group, std::uint32_t sheetId, TXLSDrawingGeometry geometry)
    : group_(group), sheetId_(sheetId), geometry_(std::move(geometry)), comments_(*this)
{
}

// The group gets the drawing's id back here, so it has to outlive its drawings.
TMsoDrawing::~TMsoDrawing()
{
    group_.ReleaseDrawing(drawingId_);
}

TMsoShapeContainer* TMsoDrawing::FindObject(std::uint16_t objectId) const
{
    auto found = byObjectId_.find(objectId);
    return found == byObjectId_.end() ? nullptr : found->second;
}

// Takes ownership and makes the shape findable by its object id. When two shapes share an id, the
// later one is found and the earlier stays in shapes_; FinishRead relies on this. The raw pointer
// stays valid while shapes_ grows, as the vector holds owning pointers.
TMsoShapeContainer* TMsoDrawing::Append(std::unique_ptr<TMsoShapeContainer> shape)
{
    TMsoShapeContainer* s = shape.get();
    shapes_.push_back(std::move(shape));
    byObjectId_[s->objectId] = s;
    return s;
}

// Makes the box but does not look for a note already at the cell, nor enter the box in comments_;
// both are up to the caller.
TMSOShapeTextBox* TMsoDrawing::AddNoteBox(int row, int column)
{
    auto box = std::make_unique<TMSOShapeTextBox>(this, TMsoFbtSp(2, 0x0A00, msoShapeTextBox));
    box->objectType = objNote;
    box->objectId = NextObjectId();
    box->row = static_cast<std::uint16_t>(row);
    box->column = static_cast<std::uint16_t>(column);
    box->width = noteWidth;
    box->height = noteHeight;
    // The anchor is left empty: keepsAnchor is false, so Place computes it from the cell and the
    // size when the drawing is written.
    box->Anchor();
    TMsoFbtOpt& opt = box->Opt();
    opt.SetValue(0x0080, 0x00BF0000);
    opt.SetValue(0x008B, 2);
    opt.SetValue(0x00BF, 0x00080008);
    opt.SetValue(0x0181, 0x08000050);
    opt.SetValue(0x0183, 0x08000050);
    opt.SetValue(0x01BF, 0x00100010);
    opt.SetValue(0x0201, 0);
    opt.SetValue(0x023F, 0x00030003);
    // Bit 0x2 is set, so the note starts hidden, which agrees with bit 0x2 being clear in its
    // noteOptions.
    opt.SetValue(0x03BF, 0x00020002);
    return static_cast<TMSOShapeTextBox*>(Append(std::move(box)));
}

TMSOShapeComboBox* TMsoDrawing::AddComboBox(int row, int column)
{
    auto box = std::make_unique<TMSOShapeComboBox>(this, TMsoFbtSp(2, 0x0A00, msoShapeHostControl));
    box->objectType = objComboBox;
    box->objectId = NextObjectId();
    // Contains the bit 0x0100 by which ReadObj recognises an autofilter's arrow when the file is
    // read again.
    box->objectOptions = 0x0121;
    box->autofilter = true;
    box->row = static_cast<std::uint16_t>(row);
    box->column = static_cast<std::uint16_t>(column);
    TMsoFbtOpt& opt = box->Opt();
    opt.SetValue(0x007F, 0x01040104);
    opt.SetValue(0x00BF, 0x00080008);
    opt.SetValue(0x01FF, 0x00080000);
    opt.SetValue(0x03BF, 0x00020000);
    box->Anchor();
    return static_cast<TMSOShapeComboBox*>(Append(std::move(box)));
}

TMSOShapePictureFrame* TMsoDrawing::AddPictureFrame(int row, int column, std::uint8_t type,
                                                    const std::uint8_t* data, std::uint32_t length,
                                                    double width, double height)
{
    // Checked before the picture goes into the store, so a refused cell leaves no entry behind
    // there.
    if (row < 0 || row > 65535 || column < 0 || column > 255)
        return nullptr;
    TMSOPicture* picture = group_.AddPicture(type, data, length);
    if (!picture)
        return nullptr;
    auto frame = std::make_unique<TMSOShapePictureFrame>(this, TMsoFbtSp(2, 0x0A00, msoShapePictureFrame));
    frame->objectType = objPicture;
    frame->objectId = NextObjectId();
    frame->picture = picture;
    std::uint32_t w = 0, h = 0;
    const bool known = PixelSize(type, data, length, w, h);
    // A positive size from the caller wins. Otherwise pixels become points at 96 to the inch, so
    // 200 pixels give 150 points, and a size that cannot be told gives 100. Width and height are
    // settled separately: giving one does not scale the other.
    frame->width = width > 0 ? width : (known ? w * 0.75 : 100);
    frame->height = height > 0 ? height : (known ? h * 0.75 : 100);
    TMsoFbtOpt& opt = frame->Opt();
    opt.SetValue(0x007F, 0x00800080);
    // The position 1 holds until WriteRecords sets the picture's actual position in the store.
    opt.SetItem(0x0104, 1, true);
    opt.SetValue(0x03BF, 0x00080000);
    TMsoFbtClientAnchor& anchor = frame->Anchor();
    anchor.flags = 2;
    anchor.row1 = static_cast<std::uint16_t>(row);
    anchor.col1 = static_cast<std::uint16_t>(column);
    // The top left cell and the size are set by now; the geometry works out the opposite corner
    // from them.
    geometry_.SizeToAnchor(anchor, frame->width, frame->height);
    auto* added = static_cast<TMSOShapePictureFrame*>(Append(std::move(frame)));
    pictures_.Add(added);
    return added;
}

// Hands ownership to the caller, or returns nullptr when the drawing does not hold the shape. The
// entries in comments_ and pictures_ are not touched, so whoever removes a note or a picture must
// drop its wrapper as well.
std::unique_ptr<TMsoShapeContainer> TMsoDrawing::RemoveShape(TMsoShapeContainer* shape)
{
    for (auto it = shapes_.begin(); it != shapes_.end(); ++it) {
        if (it->get() != shape)
            continue;
        std::unique_ptr<TMsoShapeContainer> taken = std::move(*it);
        shapes_.erase(it);
        auto keyed = byObjectId_.find(taken->objectId);
        // With a shared object id the entry may belong to another shape, which has to stay
        // findable.
        if (keyed != byObjectId_.end() && keyed->second == shape)
            byObjectId_.erase(keyed);
        // Otherwise a later text or chart would be given to a shape the drawing no longer holds.
        if (current_ == shape)
            current_ = nullptr;
        return taken;
    }
    return nullptr;
}

// Gives ids to the top-level group shape and to the shapes whose id is still 0; ids read from a
// file are kept and registered with the group. A drawing without shapes takes no ids, just as
// WriteRecords writes nothing for it.
void TMsoDrawing::AssignShapeIds()
{
    if (shapes_.empty())
        return;
    TMsoFbtDGG& dgg = group_.Dgg();
    dgg.RegisterDrawing(drawingId_);
    auto allocate = [&] {
        lastShapeId_ = dgg.AllocateShapeId(drawingId_);
        return lastShapeId_;
    };
    if (patriarchId_ == 0)
        patriarchId_ = allocate();
    dgg.RegisterShapeId(patriarchId_);
    for (auto& shape : shapes_) {
        if (shape->Sp().shapeId == 0)
            shape->Sp().shapeId = allocate();
        dgg.RegisterShapeId(shape->Sp().shapeId);
        // The highest id goes into the drawing's own record, so ids that came from a file count as
        // well.
        lastShapeId_ = std::max(lastShapeId_, shape->Sp().shapeId);
    }
}

void TMsoDrawing::Place(TMsoShapeContainer& shape) const
{
    TMsoFbtClientAnchor& anchor = shape.Anchor();
    switch (shape.Kind()) {
    case TMsoShapeKind::Note: {
        const auto& box = static_cast<const TMSOShapeTextBox&>(shape);
        // A box whose anchor came from the file, or one that belongs to no cell, stays where it
        // is.
        if (!box.keepsAnchor && box.cellNote)
            geometry_.PlaceNote(anchor, box.row, box.column, box.width, box.height);
        break;
    }
    case TMsoShapeKind::ComboBox: {
        const auto& combo = static_cast<const TMSOShapeComboBox&>(shape);
        if (combo.autofilter) {
            // The arrow covers its own cell, whatever anchor it had. The far corner stops at the
            // edge of the sheet: in column 255 both col1 and col2 are 255.
            anchor.col1 = combo.column;
            anchor.row1 = combo.row;
            anchor.col2 = static_cast<std::uint16_t>(std::min(combo.column + 1, 255));
            anchor.row2 = static_cast<std::uint16_t>(std::min(combo.row + 1, 65535));
            anchor.dx1 = anchor.dy1 = anchor.dx2 = anchor.dy2 = 0;
            break;
        }
        if (!AnchorHolds(shape))
            geometry_.SizeToAnchor(anchor, shape.width, shape.height);
        break;
    }
    default:
        // The anchor is recomputed when the shape's size no longer matches it; otherwise the one
        // read from the file is written back unchanged.
        if (!AnchorHolds(shape))
            geometry_.SizeToAnchor(anchor, shape.width, shape.height);
        break;
    }
}

bool TMsoDrawing::AnchorHolds(const TMsoShapeContainer& shape) const
{
    const TMsoFbtClientAnchor* anchor = shape.AnchorIfAny();
    if (!anchor)
        return false;
    double width = 0, height = 0;
    geometry_.AnchorToSize(*anchor, width, height);
    // For a shape that was read, width and height came from this same calculation in FinishRead,
    // so even a tiny difference means that the size or the anchor was changed.
    constexpr double tolerance = 1e-9;
    return std::abs(width - shape.width) < tolerance && std::abs(height - shape.height) < tolerance;
}

void TMsoDrawing::WriteRecords(TXLSBlobList& pieces, std::uint16_t maxData)
{
    if (shapes_.empty())
        return;
    // The picture a frame shows is named by its position in the store as written; the property's
    // size counts in the containers' lengths.
    for (auto& shape : shapes_) {
        if (shape->Kind() != TMsoShapeKind::PictureFrame)
            continue;
        const int index =
            group_.Pictures().IndexOf(static_cast<const TMSOShapePictureFrame&>(*shape).picture);
        // The property counts from 1 and 0 means no picture; FinishRead subtracts the 1 again. A
        // frame whose picture is not in the store loses the property.
        if (index >= 0)
            shape->Opt().SetItem(0x0104, static_cast<std::uint32_t>(index + 1), true);
        else
            shape->Opt().Remove(0x0104);
    }
    // The 80 bytes before the first shape are the drawing container's header (8), the drawing
    // record (16), the group container's header (8) and the group's own shape: container header
    // (8), group record (24) and shape record (16).
    std::uint32_t total = 80;
    for (const auto& shape : shapes_)
        total += shape->GetSize();
    auto record = std::make_unique<TXLSRecord>(rid::MSODRAWING, 80);
    WriteMsoHeader(*record, 0xF, 0, total - 8, fbt::DgContainer);
    WriteMsoHeader(*record, 0, drawingId_, 8, fbt::Dg);
    // The count includes the group's own shape, hence the 1 added.
    record->AddDWord(static_cast<std::uint32_t>(shapes_.size() + 1));
    record->AddDWord(lastShapeId_);
    // Takes off the drawing container's header (8), the drawing record (16) and this header (8).
    WriteMsoHeader(*record, 0xF, 0, total - 32, fbt::SpgrContainer);
    WriteMsoHeader(*record, 0xF, 0, 40, fbt::SpContainer);
    WriteMsoHeader(*record, 1, 0, 16, fbt::Spgr);
    for (int i = 0; i < 4; ++i)
        record->AddDWord(0);
    TMsoFbtSp patriarch(2, 0x5, 0);
    patriarch.shapeId = patriarchId_;
    patriarch.WriteTo(*record);
    for (auto& shape : shapes_) {
        // The anchor must be settled before WriteDrawing. The first shape shares a record with the
        // headers above; after that the record has been handed over, and the next shape starts a
        // new one.
        Place(*shape);
        if (!record)
            record = std::make_unique<TXLSRecord>(rid::MSODRAWING, shape->GetSize());
        shape->WriteDrawing(*record);
        record->Finish();
        // A shape's records longer than one record continue in CONTINUE records.
        AddSplitRecord(pieces, std::move(record), maxData);
        // The object records have to stand between this shape's drawing data and the next one's,
        // as reading pairs an OBJ with the shape before it.
        shape->WriteObjects(pieces, maxData);
    }
}

// Writes one note per box that is tied to a cell. Before BIFF8 that is the text itself; in BIFF8
// it is the cell, options and author, with the object id leading to the box that holds the text.
void TMsoDrawing::WriteNotes(TXLSBlobList& pieces, std::uint16_t bofVersion) const
{
    for (const auto& shape : shapes_) {
        if (shape->Kind() != TMsoShapeKind::Note)
            continue;
        const auto& box = static_cast<const TMSOShapeTextBox&>(*shape);
        if (!box.cellNote)
            continue;
        if (bofVersion < 0x0600) {
            WriteBiff5Note(pieces, box);
            continue;
        }
        TXLSRecord note(rid::NOTE, 12);
        note.AddWord(box.row);
        note.AddWord(box.column);
        note.AddWord(box.noteOptions);
        note.AddWord(box.objectId);
        const std::u16string author = box.author.substr(0, std::min<std::size_t>(box.author.size(), 255));
        // One byte per character is enough while no character is above 0xFF; a single one beyond
        // that makes the whole name two bytes per character.
        const bool wide = std::any_of(author.begin(), author.end(), [](char16_t c) { return c > 0xFF; });
        note.AddWord(static_cast<std::uint16_t>(author.size()));
        note.AddByte(wide ? 1 : 0);
        if (wide)
            note.AddWideString(author);
        else
            for (char16_t c : author)
                note.AddByte(static_cast<std::uint8_t>(c));
        note.AddByte(0);
        note.Finish();
        pieces.AppendBlob(note);
    }
}

// Drops the walk and a half-read shape. Shapes already appended stay in the drawing.
void TMsoDrawing::ResetRead()
{
    parser_.reset();
    states_.clear();
    pending_.reset();
    pendingByObject_ = false;
    current_ = nullptr;
}

// Feeds the pieces from the given index on to the parser. The parser and states_ outlive the call,
// since a container may be opened in one record and go on in later ones, also in the pieces behind
// an OBJ or a TXO.
int TMsoDrawing::Walk(const TXLSBlobList& pieces, std::int32_t from)
{
    if (!parser_) {
        parser_ = std::make_unique<TXLSDrawingParser>();
        parser_->OnHeader = [this](TXLSDrawingParser&, const TMSOHeader& h, bool& skip, bool container) {
            OnHeader(h, skip, container);
        };
        parser_->OnRecord = [this](TXLSDrawingParser&, const TMSOHeader& h, const TXLSBlob& body) {
            OnRecord(h, body);
        };
        parser_->OnRecordEnd = [this](TXLSDrawingParser&, const TMSOHeader& h, bool) { OnRecordEnd(h); };
        states_.assign(1, ReadState::Outside);
    }
    int r = xlsFail;
    try {
        r = parser_->ParseFrom(pieces, from);
    } catch (const std::exception&) {
        r = xlsFail;
    }
    if (r != xlsOK) {
        ResetRead();
        return xlsFail;
    }
    // The walk is back outside every container: the next MSODRAWING starts a new one.
    if (!parser_->Open()) {
        // pending_ is left alone, because the OBJ record of the last shape may still be to come.
        parser_.reset();
        states_.clear();
    }
    return xlsOK;
}

// Decides by the enclosing container, the top of states_, whether a record is wanted. For a kept
// shape the stack grows from Outside through Drawing, Group and Shape to ShapeRecord. Under a
// container marked Passed nothing matches, so the records inside it are passed over too.
void TMsoDrawing::OnHeader(const TMSOHeader& header, bool& skip, bool isContainer)
{
    const ReadState state = states_.back();
    const std::uint16_t type = header.Type();
    ReadState next = ReadState::Passed;
    if (state == ReadState::Outside && type == fbt::DgContainer)
        next = ReadState::Drawing;
    else if (state == ReadState::Drawing && type == fbt::Dg)
        next = ReadState::DgRecord;
    else if (state == ReadState::Drawing && type == fbt::SpgrContainer)
        next = ReadState::Group;
    else if (state == ReadState::Group && type == fbt::SpContainer)
        next = ReadState::Shape;
    else if (state == ReadState::Shape &&
             (type == fbt::Sp || type == fbt::Opt || type == fbt::TertiaryOpt || type == fbt::ClientAnchor))
        next = ReadState::ShapeRecord;
    else if (state == ReadState::Group && type == fbt::SpgrContainer)
        pending_.reset(); // a nested group is passed over, the shapes in it with it
    // A container not read is walked all the same, as it may run over several records; an atom
    // not read is passed over.
    skip = next == ReadState::Passed && !isContainer;
    // A record that is walked gets an entry, and OnRecordEnd takes it off again; pushing one for a
    // skipped record would put the two out of step.
    if (!skip)
        states_.push_back(next);
}

void TMsoDrawing::OnRecord(const TMSOHeader& header, const TXLSBlob& body)
{
    switch (header.Type()) {
    case fbt::Dg:
        drawingId_ = header.Instance();
        group_.Dgg().RegisterDrawing(drawingId_);
        // the last shape id the file gave, also of shapes not kept, so that a save of this save
        // writes the same
        if (body.GetLength() >= 8 && body.GetDWord(4) >= 1024)
            lastShapeId_ = std::max(lastShapeId_, body.GetDWord(4));
        break;
    case fbt::Sp: {
        TMsoFbtSp sp(header, &body);
        // A picture, text box or control must have had its OBJ record before the next shape
        // starts. A shape whose kind was left for the OBJ to tell is simply dropped.
        if (pending_ && !pending_->objectRead && !pendingByObject_)
            throw EMsoDrawing("Previous Shape is not parsed completely");
        pending_.reset();
        pendingByObject_ = false;
        current_ = nullptr;
        // Type 0 is the group's own shape. Its first id is kept for writing, and pending_ stays
        // empty, so the properties and anchor that follow for it are ignored.
        if (sp.shapeType == 0) {
            if (patriarchId_ == 0)
                patriarchId_ = sp.shapeId;
        } else if (sp.shapeType == msoShapePictureFrame) {
            pending_ = std::make_unique<TMSOShapePictureFrame>(this, sp);
        } else if (sp.shapeType == msoShapeHostControl) {
            pending_ = std::make_unique<TMSOShapeHostControl>(this, sp);
        } else if (sp.shapeType == msoShapeTextBox) {
            auto box = std::make_unique<TMSOShapeTextBox>(this, sp);
            // The box belongs to no cell until ReadNote finds it by its object id.
            box->cellNote = false;
            pending_ = std::move(box);
        } else {
            // Another shape type (gnumeric gives its charts one): its OBJ record says what it is,
            // and it is passed over quietly when that is nothing kept.
            pending_ = std::make_unique<TMSOShapeHostControl>(this, sp);
            pendingByObject_ = true;
        }
        if (sp.shapeId >= 1024)
            lastShapeId_ = std::max(lastShapeId_, sp.shapeId);
        break;
    }
    case fbt::Opt:
        if (pending_ && pending_->Opt().ReadFromBlob(header, body) != xlsOK)
            throw EMsoDrawing("Invalid OPT");
        break;
    case fbt::TertiaryOpt:
        if (pending_ && pending_->SecondOpt().ReadFromBlob(header, body) != xlsOK)
            throw EMsoDrawing("Invalid tertiary OPT");
        break;
    case fbt::ClientAnchor:
        if (pending_) {
            TXLSBlobList one;
            one.AppendBlob(body);
            if (pending_->Anchor().ReadFrom(header, one, body.GetLength(), 0) != xlsOK)
                throw EMsoDrawing("Invalid MsoFbtClientAnchor size");
            // An anchor outside the sheet is not kept; such a note is placed beside its cell like
            // a new one.
            if (pending_->Kind() == TMsoShapeKind::Note)
                static_cast<TMSOShapeTextBox&>(*pending_).keepsAnchor = AnchorInSheet(pending_->Anchor());
        }
        break;
    default:
        break;
    }
}

void TMsoDrawing::OnRecordEnd(const TMSOHeader&)
{
    // The bottom entry, Outside, has to stay. An end without a matching start throws, which Walk
    // turns into a failure.
    if (states_.size() <= 1)
        throw EMsoDrawing("psNone!!!");
    states_.pop_back();
}

void TMsoDrawing::ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit)
{
    for (const auto& shape : shapes_)
        shape->ForEachFormula(visit);
}

namespace {

// Whether the shape's anchor moves with the cells under it (the anchor's "do not move" bit clear);
// notes and the autofilter's arrows are placed by what they belong to.
bool movesWithCells(const TMsoShapeContainer& shape)
{
    const TMsoFbtClientAnchor* anchor = shape.AnchorIfAny();
    if (!anchor || (anchor->flags & 1) || shape.Kind() == TMsoShapeKind::Note)
        return false;
    return shape.Kind() != TMsoShapeKind::ComboBox || !static_cast<const TMSOShapeComboBox&>(shape).autofilter;
}

// The corners of an anchor along the shift's axis (top-left, bottom-right) and the top-left's line
// across it.
struct AnchorLines {
    int first, last, across;
};

// For an anchor over rows 3 to 7 starting in column 2, a shift of rows gives 3, 7 and 2.
AnchorLines linesOf(const TMsoFbtClientAnchor& a, const TXLSStructureShift& shift)
{
    return shift.rows ? AnchorLines{a.row1, a.row2, a.col1} : AnchorLines{a.col1, a.col2, a.row1};
}

} // namespace

// Refuses an insert that would push a shape off the sheet. Deletions and changes to other sheets
// pass. Notes are left out here, as comments_ answers for them; Follow relies on this check having
// been made, since it clamps lines at the sheet's edge.
bool TMsoDrawing::CanFollow(const TXLSStructureChange& change) const
{
    const TXLSStructureShift& shift = change.shift;
    if (!change.LinesOf(static_cast<std::int32_t>(sheetId_)) || shift.count <= 0)
        return true;
    for (const auto& shape : shapes_) {
        if (!movesWithCells(*shape))
            continue;
        const AnchorLines l = linesOf(*shape->AnchorIfAny(), shift);
        if (shift.PushesOff(l.first, l.last, l.across, l.across))
            return false;
    }
    return true;
}

void TMsoDrawing::Follow(const TXLSStructureChange& change)
{
    if (!change.LinesOf(static_cast<std::int32_t>(sheetId_)))
        return;
    const TXLSStructureShift& shift = change.shift;
    const int n = std::abs(shift.count);
    for (const auto& shape : shapes_) {
        if (!movesWithCells(*shape))
            continue;
        TMsoFbtClientAnchor& anchor = shape->Anchor();
        const AnchorLines l = linesOf(anchor, shift);
        // Shapes beside the shifted band, or ending before the first shifted line, stay as they
        // are.
        if (l.across < shift.bandFirst || l.across > shift.bandLast || l.last < shift.first)
            continue;
        int first = l.first, last = l.last;
        bool resized = false;
        // Inserting 2 lines at 5 moves an anchor over 7 to 9 to 9 to 11. Deleting 3 lines from 5
        // moves one over 9 to 11 to 6 to 8, as 9 is not below 5 + 3. An anchor that starts at 6
        // loses its first line in that deletion, so it starts at 5 with offset 0.
        if (shift.count > 0 && first >= shift.first) {
            first += n;
            last += n;
        } else if (shift.count < 0 && first >= shift.first + n) {
            first -= n;
            last -= n;
        } else if (shift.count < 0 && first >= shift.first) {
            // its cell is deleted: it moves to the line that takes the deleted block's place
            first = shift.first;
            (shift.rows ? anchor.dy1 : anchor.dx1) = 0;
            resized = true;
        } else {
            // An insert at 8 into an anchor over 7 to 9 leaves its top left corner in place.
            resized = true; // lines inserted or deleted under it
        }
        const auto line = [&](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, shift.Limit())); };
        (shift.rows ? anchor.row1 : anchor.col1) = line(first);
        (shift.rows ? anchor.row2 : anchor.col2) = line(last);
        // Where the far corner cannot just move along, it is worked out again from the size in
        // points, so the shape does not stretch or shrink.
        if (resized)
            geometry_.SizeToAnchor(anchor, shape->width, shape->height);
    }
}

int TMsoDrawing::ReadDrawing(const TXLSBlobList& pieces)
{
    return Walk(pieces, 0);
}

// Completes pending_ from the first piece. The object is parsed by the pending shape and, for a
// host control, a second time by the kind its type calls for, so that kind can pick up its own
// sub-records. An OBJ without a pending shape is ignored, but the pieces behind it are still
// walked.
int TMsoDrawing::ReadObj(const TXLSBlobList& pieces)
{
    if (pieces.Count() == 0)
        return xlsFail;
    // The text that may follow belongs to this object, read or not.
    current_ = nullptr;
    if (pending_) {
        std::unique_ptr<TMsoShapeContainer> shape = std::move(pending_);
        const std::unique_ptr<TXLSBlob> body = Body(pieces, 0);
        int r = shape->ReadObj(*body);
        if (r == xlsOK && shape->Kind() == TMsoShapeKind::HostControl) {
            std::unique_ptr<TMsoShapeContainer> kind;
            switch (shape->objectType) {
            case objChart:
                kind = std::make_unique<TMSOShapeChart>(this, shape->Sp());
                break;
            case objPicture:
                kind = std::make_unique<TMSOShapePicture>(this, shape->Sp());
                break;
            case objCheckBox:
                kind = std::make_unique<TMSOShapeCheckBox>(this, shape->Sp());
                break;
            case objListBox:
                kind = std::make_unique<TMSOShapeListBox>(this, shape->Sp());
                break;
            case objComboBox:
                kind = std::make_unique<TMSOShapeComboBox>(this, shape->Sp());
                break;
            // Other object types leave kind empty, so the shape is dropped below.
            default:
                break;
            }
            if (kind) {
                // The new shape needs the anchor before its cell is taken from it further down,
                // and the old shape is given up afterwards.
                kind->TakeRecords(*shape);
                // written as a host control, as the library writes its own charts and controls
                if (pendingByObject_ && kind->Kind() != TMsoShapeKind::Picture)
                    kind->Sp().shapeType = msoShapeHostControl;
                kind->ReadObj(*body);
                // An autofilter's arrow is marked in its options or, where a writer leaves that
                // out, by the kind of its list.
                if (kind->Kind() == TMsoShapeKind::ComboBox &&
                    ((kind->objectOptions & 0x0100) ||
                     static_cast<TMSOShapeComboBox&>(*kind).ListClass() == listAutofilter)) {
                    auto& combo = static_cast<TMSOShapeComboBox&>(*kind);
                    combo.autofilter = true;
                    combo.row = combo.Anchor().row1;
                    combo.column = combo.Anchor().col1;
                }
            }
            shape = std::move(kind);
        }
        if (r != xlsOK) {
            // Without its common part the shape stays unfinished; one known only by its OBJ is
            // dropped.
            if (!pendingByObject_)
                pending_ = std::move(shape);
        } else if (shape && shape->objectType != objText) {
            // The highest object id read is noted for the numbering of new objects. Plain text
            // objects do not get here: they are dropped, and as current_ is empty their text goes
            // nowhere.
            objectCounter_ = std::max(objectCounter_, shape->objectId);
            current_ = Append(std::move(shape));
            if (current_->Kind() == TMsoShapeKind::ComboBox &&
                static_cast<TMSOShapeComboBox*>(current_)->autofilter && onDropDown)
                onDropDown(*static_cast<TMSOShapeComboBox*>(current_));
        }
    }
    // The pieces behind the object data are drawing data that go on with the walk.
    if (pieces.Count() > 1)
        return Walk(pieces, 1);
    return xlsOK;
}

int TMsoDrawing::ReadTxo(const TXLSBlobList& pieces)
{
    const TXLSBlob* txo = pieces.GetBlob(0);
    if (!txo || txo->GetLength() < 14)
        return xlsFail;
    const TXLSBlob* second = pieces.GetBlob(1);
    // A text piece starts with an option byte, while 0x0F is the first byte of a container's
    // header. Here the pieces are more drawing data, and there is no text to read.
    if (second && second->GetLength() > 0 && second->GetByte(0) == 0x0F)
        return Walk(pieces, 1);
    // The lengths are at the offsets where WriteText puts them: the character count at 10, the
    // size of the formatting runs at 12.
    const std::uint32_t count = txo->GetWord(10);
    const std::uint32_t runBytes = txo->GetWord(12);
    std::u16string text;
    std::int32_t used = 1;
    // The text runs over as many CONTINUE pieces as it needs, each with its own option byte.
    while (text.size() < count && used < pieces.Count()) {
        const TXLSBlob& piece = *pieces.GetBlob(used++);
        if (piece.GetLength() < 1)
            continue;
        const bool wide = piece.GetByte(0) & 1;
        // Pieces may differ in width. For a count of 10, a two-byte piece of 13 bytes gives 6
        // characters, and a one-byte piece of 5 bytes gives the other 4.
        const std::uint32_t available = (piece.GetLength() - 1) / (wide ? 2 : 1);
        const std::uint32_t n =
            std::min<std::uint32_t>(available, count - static_cast<std::uint32_t>(text.size()));
        if (wide)
            text += piece.ReadWideChars(1, 2 * n);
        else
            text += Latin1ToWide(piece.ReadAnsiChars(1, n));
    }
    // The formatting runs are stepped over; new ones are made up when the text is written.
    if (runBytes > 0 && used < pieces.Count())
        ++used;
    if (current_) {
        // The text goes to the shape of the last OBJ record; a kind without a text field ignores
        // it.
        switch (current_->Kind()) {
        case TMsoShapeKind::Note:
            static_cast<TMSOShapeTextBox*>(current_)->text = text;
            break;
        case TMsoShapeKind::CheckBox:
            static_cast<TMSOShapeCheckBox*>(current_)->text = text;
            break;
        case TMsoShapeKind::Picture:
            static_cast<TMSOShapePicture*>(current_)->text = text;
            break;
        default:
            break;
        }
    }
    if (pieces.Count() > used)
        return Walk(pieces, used);
    return xlsOK;
}

// Ties a text box that was read before to its cell, so the NOTE has to come after the box's OBJ.
// An id that is unknown or belongs to another kind of shape fails. The wrapper in comments_ is
// made later, by FinishRead.
int TMsoDrawing::ReadNote(std::uint16_t objectId, std::uint16_t row, std::uint16_t column,
                          const std::u16string& author, std::uint16_t options)
{
    TMsoShapeContainer* shape = FindObject(objectId);
    if (!shape || shape->Kind() != TMsoShapeKind::Note)
        return xlsFail;
    auto* box = static_cast<TMSOShapeTextBox*>(shape);
    box->row = row;
    box->column = std::min<std::uint16_t>(column, 255);
    box->author = author;
    box->noteOptions = options;
    box->cellNote = true;
    return xlsOK;
}

// Gives the chart to the current shape if that is a chart shape still without one, otherwise to
// the last such shape in the drawing. When there is none, the chart is destroyed with the
// argument.
int TMsoDrawing::AttachChart(std::unique_ptr<TXLSCustomChart> chart)
{
    TMSOShapeChart* target = nullptr;
    if (current_ && current_->Kind() == TMsoShapeKind::Chart &&
        !static_cast<TMSOShapeChart*>(current_)->chart)
        target = static_cast<TMSOShapeChart*>(current_);
    for (auto it = shapes_.rbegin(); !target && it != shapes_.rend(); ++it)
        if ((*it)->Kind() == TMsoShapeKind::Chart && !static_cast<TMSOShapeChart&>(**it).chart)
            target = static_cast<TMSOShapeChart*>(it->get());
    if (!target)
        return xlsFail;
    target->chart = std::move(chart);
    return xlsOK;
}

void TMsoDrawing::FinishRead()
{
    ResetRead();
    current_ = nullptr;
    // Shapes made while the sheet was read (the arrows of its filter) take ids after those read.
    for (auto& shape : shapes_)
        if (!shape->objectRead && FindObject(shape->objectId) != shape.get()) {
            // A shape that was read took over the same id in the map. The shape read keeps its id,
            // and this one gets a new one.
            shape->objectId = NextObjectId();
            byObjectId_[shape->objectId] = shape.get();
        }
    for (auto& shape : shapes_) {
        if (shape->Kind() == TMsoShapeKind::Note) {
            auto* box = static_cast<TMSOShapeTextBox*>(shape.get());
            // a box outside the sheet is placed beside its cell as a new note's
            if (box->keepsAnchor || !box->cellNote)
                geometry_.AnchorToSize(shape->Anchor(), shape->width, shape->height);
            else
                box->width = noteWidth, box->height = noteHeight;
            // The first box for a cell becomes its note; a further one for that cell gets no
            // entry.
            if (box->cellNote && comments_.Find(box->row, box->column) == nullptr)
                comments_.Add(box);
            continue;
        }
        geometry_.AnchorToSize(shape->Anchor(), shape->width, shape->height);
        if (shape->Kind() == TMsoShapeKind::PictureFrame) {
            auto* frame = static_cast<TMSOShapePictureFrame*>(shape.get());
            const std::uint32_t blip = frame->Opt().GetValue(0x0104);
            // The property counts from 1 and the store's positions from 0, so 3 means position 2.
            // A picture already set is kept.
            if (!frame->picture && blip > 0)
                frame->picture = group_.Pictures().AtPosition(static_cast<std::int32_t>(blip - 1));
            pictures_.Add(frame);
        }
    }
}

// Sends a record to its reader. An id that does not belong to the drawing gives 0, which differs
// from both success and failure, so the caller can tell it was not handled.
int TMsoDrawing::ReadRecord(std::uint16_t id, const TXLSBlobList& pieces)
{
    switch (id) {
    case rid::MSODRAWING:
        return ReadDrawing(pieces);
    case rid::OBJ:
        return ReadObj(pieces);
    case rid::TXO:
        return ReadTxo(pieces);
    case rid::NOTE: {
        const TXLSBlob* body = pieces.GetBlob(0);
        if (!body)
            return xlsFail;
        try {
            std::u16string author;
            // The author follows 8 fixed bytes and itself starts with a count (2) and an option
            // byte (1). A shorter body leaves the author empty.
            if (body->GetLength() >= 11) {
                std::uint32_t at = 8;
                author = body->GetBiffString(at, false, true);
            }
            return ReadNote(body->GetWord(6), body->GetWord(0), body->GetWord(2), author, body->GetWord(4));
        } catch (const std::exception&) {
            return xlsFail;
        }
    }
    default:
        return 0;
    }
}
