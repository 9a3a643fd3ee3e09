/*
 * Reads, holds and writes the drawing data that the sheets of a workbook share. ReadRecords walks
 * the children of the outer container and hands them to the shape-id clusters, the picture store
 * or the default properties. The store indexes its pictures by identifier, normally the digest of
 * the data, which lets AddPicture share equal ones. Sizes are written ahead of the content, so
 * GetSize, StoreSize and EntrySize must agree to the byte with the write methods. The Register
 * calls gather the counts that go out, starting from ResetCounts.
 */
#include "xls/drawing/DrawingGroup.h"

#include "xls/core/XLSResult.h"
#include "xls/drawing/MD4.h"

#include <algorithm>

namespace {

// The types written with the 34-byte header. PICT is left out: AddPicture refuses it, and a PICT
// that was read goes out from readBlip.
bool IsMetafile(std::uint8_t type)
{
    return type == msoPictureEMF || type == msoPictureWMF;
}

// Blips whose data follow a metafile header, and those whose data follow one byte.
bool HasMetafileHeader(std::uint16_t kind)
{
    return kind == msoPictureEMF || kind == msoPictureWMF || kind == msoPicturePICT;
}

bool IsBitmap(std::uint16_t kind)
{
    constexpr std::uint16_t tiff = 17;
    return (kind >= msoPictureJPEG && kind <= msoPictureDIB) || kind == tiff;
}

// The values are all even, which marks a blip with one identifier; ReadFrom takes an odd instance
// to mean two.
std::uint16_t BlipInstance(std::uint8_t type)
{
    switch (type) {
    case msoPictureEMF:
        return 0x3D4;
    case msoPictureWMF:
        return 0x216;
    case msoPicturePICT:
        return 0x542;
    case msoPictureJPEG:
        return 0x46A;
    case msoPicturePNG:
        return 0x6E0;
    case msoPictureDIB:
        return 0x7A8;
    default:
        return 0;
    }
}

} // namespace

// Record header 8, fixed fields 16 and 8 for each cluster, so two clusters take 40 bytes. Without
// clusters there is no record, and WriteTo makes the same test.
std::uint32_t TMsoFbtDGG::GetSize() const
{
    if (clusters_.empty())
        return 0;
    return 24 + 8 * static_cast<std::uint32_t>(clusters_.size());
}

void TMsoFbtDGG::WriteTo(TXLSBlob& blob) const
{
    if (clusters_.empty())
        return;
    WriteMsoHeader(blob, 0, 0, GetSize() - 8, fbt::Dgg);
    blob.AddDWord(maxShapeId_ + 1);
    // One more than the list holds: AllocateShapeId gives no id below 1024, the range of a first
    // cluster that has no entry.
    blob.AddDWord(static_cast<std::uint32_t>(clusters_.size() + 1));
    blob.AddDWord(savedShapes_);
    blob.AddDWord(savedDrawings_);
    for (const Cluster& c : clusters_) {
        blob.AddDWord(c.drawingId);
        blob.AddDWord(c.used);
    }
}

// Takes over the clusters and the highest drawing id. The counts in the first 16 bytes are not
// read; the Register calls build them anew.
int TMsoFbtDGG::ReadFrom(const TMSOHeader&, const TXLSBlobList& pieces, std::uint32_t length,
                         std::uint32_t offset)
{
    if (length < 16)
        return xlsFail;
    int r = xlsFail;
    auto body = pieces.CopyBytes(offset, length, &r);
    if (r != xlsOK)
        return r;
    clusters_.clear();
    for (std::uint32_t at = 16; at + 8 <= length; at += 8) {
        const Cluster c{body->GetDWord(at), body->GetDWord(at + 4)};
        clusters_.push_back(c);
        // Keeps RegisterDrawing from handing out an id already in use. Wider ids are passed over
        // because the cast would cut them: 0x10005 would count as 5.
        if (c.drawingId <= 0xFFFF)
            lastDrawingId_ = std::max<std::uint16_t>(lastDrawingId_, static_cast<std::uint16_t>(c.drawingId));
    }
    return xlsOK;
}

// With lastDrawingId_ at 3, registering 7 raises it to 7, and the next drawing that comes with 0
// gets 8.
void TMsoFbtDGG::RegisterDrawing(std::uint16_t& drawingId)
{
    ++savedDrawings_;
    if (drawingId == 0)
        drawingId = ++lastDrawingId_;
    else if (drawingId > lastDrawingId_)
        lastDrawingId_ = drawingId;
}

std::uint32_t TMsoFbtDGG::AllocateShapeId(std::uint32_t drawingId)
{
    // Stays one past the end when no cluster has room, which is the sign to add one.
    std::size_t index = clusters_.size();
    for (std::size_t i = clusters_.size(); i-- > 0;) {
        if (clusters_[i].drawingId == drawingId && clusters_[i].used < 1024) {
            index = i;
            break;
        }
    }
    if (index == clusters_.size())
        clusters_.push_back({drawingId, 0});
    Cluster& c = clusters_[index];
    // The cluster's place sets its range: the first gives 1024 to 2047, the second starts at 2048.
    // Clusters must therefore keep their places once ids are given out.
    return 1024 * static_cast<std::uint32_t>(index + 1) + c.used++;
}

// Raises the maximum that WriteTo puts out plus one; an id of 0 adds nothing to the shape count.
void TMsoFbtDGG::RegisterShapeId(std::uint32_t shapeId)
{
    maxShapeId_ = std::max(maxShapeId_, shapeId);
    if (shapeId != 0)
        ++savedShapes_;
}

// Needed before the drawings are registered again, or they would count twice. The clusters and the
// last drawing id stay, so ids already given out remain taken.
void TMsoFbtDGG::ResetCounts()
{
    maxShapeId_ = 0;
    savedShapes_ = 0;
    savedDrawings_ = 0;
}

void TMsoFbtDGG::ReleaseDrawing(std::uint32_t drawingId)
{
    if (drawingId == 0)
        return;
    // The owner is set to 0 and the cluster left in place, since erasing it would shift the index
    // that later shape ids are made from.
    for (Cluster& c : clusters_)
        if (c.drawingId == drawingId)
            c.drawingId = 0;
}

std::u16string TMSOPicture::IdText() const
{
    return TMD4Hash::HexText(id);
}

// The first 44 bytes are the entry's header and fixed part. A new PNG of 100 bytes adds a blip
// header of 8, an identifier of 16, one byte and the data: 169.
std::uint32_t TMSOPicture::EntrySize() const
{
    std::uint32_t size = 8 + 36;
    if (readFixed)
        return size + (readBlip ? readBlip->GetLength() : 0);
    if (type == msoPictureNone)
        return size;
    return size + 8 + 16 + (IsMetafile(type) ? 34 : 1) + DataLength();
}

void TMSOPicture::WriteTo(TXLSBlob& blob) const
{
    WriteHeadTo(blob);
    if (const TXLSBlob* tail = Tail())
        blob.AppendBlob(*tail);
}

const TXLSBlob* TMSOPicture::Tail() const
{
    // An entry that was read goes out with its own blip, although data may hold part of the same
    // bytes.
    if (readFixed)
        return readBlip.get();
    return type != msoPictureNone ? data.get() : nullptr;
}

void TMSOPicture::WriteHeadTo(TXLSBlob& blob) const
{
    const std::uint32_t size = EntrySize();
    if (readFixed) {
        // the fixed bytes as read, with the blip's size, the references and no name
        WriteMsoHeader(blob, 2, readInstance, size - 8, fbt::BSE);
        // Copied in three parts, because bytes 20 to 27 (blip size and references) and byte 33
        // (name length) are written anew.
        blob.AppendBlobPart(*readFixed, 0, 20);
        blob.AddDWord(size - 44);
        blob.AddDWord(refCount);
        blob.AppendBlobPart(*readFixed, 28, 5);
        blob.AddByte(0);
        blob.AppendBlobPart(*readFixed, 34, 2);
        return;
    }
    WriteMsoHeader(blob, 2, type, size - 8, fbt::BSE);
    blob.AddByte(type);
    // The entry names two types, for Windows and for Macintosh; an EMF gives PICT as the second.
    blob.AddByte(type == msoPictureEMF ? std::uint8_t{msoPicturePICT} : type);
    const auto& uid = type == msoPictureEMF ? emfId : id;
    blob.AddBytes(uid.data(), 16);
    blob.AddWord(0x00FF);
    // The blip with its header: 125 for the 169-byte PNG entry. The blip's own header below says
    // 117, leaving out its 8 bytes.
    blob.AddDWord(size - 44);
    blob.AddDWord(refCount);
    blob.AddDWord(0);
    blob.AddByte(0);
    blob.AddByte(0); // names are not written
    blob.AddByte(0);
    blob.AddByte(0);
    if (type == msoPictureNone)
        return;
    WriteMsoHeader(blob, 0, BlipInstance(type), size - 52, static_cast<std::uint16_t>(fbt::BlipFirst + type));
    blob.AddBytes(uid.data(), 16);
    // Eight doublewords and two bytes make the 34 that EntrySize counts, in the order ReadFrom
    // takes them.
    if (IsMetafile(type)) {
        for (std::uint32_t v :
             {uncompressedSize, static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
              static_cast<std::uint32_t>(right), static_cast<std::uint32_t>(bottom), sizeX, sizeY, savedSize})
            blob.AddDWord(v);
        blob.AddByte(compression);
        blob.AddByte(filter);
    } else {
        blob.AddByte(0);
    }
}

// Works in two layers: the fixed bytes and the blip are kept whole for writing back, then the blip
// is taken apart into fields and data. offset points past the entry's header. A failure can leave
// the object half filled, so ReadStore drops it.
int TMSOPicture::ReadFrom(const TMSOHeader& header, const TXLSBlobList& pieces, std::uint32_t offset)
{
    const std::uint32_t length = header.Length();
    if (header.Type() != fbt::BSE || length < 36)
        return xlsFail;
    int r = xlsFail;
    auto entry = pieces.CopyBytes(offset, length, &r);
    if (r != xlsOK)
        return r;
    type = entry->GetByte(0);
    const std::uint32_t size = entry->GetDWord(20);
    refCount = entry->GetDWord(24);
    const std::uint8_t cbName = entry->GetByte(33);
    std::uint32_t at = 36;
    if (cbName) {
        if (at + cbName > length)
            return xlsFail;
        // An odd length is cut to whole 16-bit characters, but the full length is skipped: 7 reads
        // 6 bytes and moves on by 7.
        name = entry->GetWideString(at, cbName & ~1u);
        at += cbName;
    }
    readInstance = header.Instance();
    readFixed = std::make_unique<TXLSBlob>(36);
    readFixed->AppendBlobPart(*entry, 0, 36);
    // No room for a blip header, which is accepted only for an entry of type none.
    if (at + 8 > length)
        return type == msoPictureNone ? xlsOK : xlsFail;
    // The blip is kept whatever its kind, also where the entry names another (a Mac's PICT in an
    // entry that says WMF for Windows).
    const std::uint32_t word = entry->GetDWord(at);
    // The first doubleword holds the record type in its high half and the instance in bits 4 to
    // 15; the low four bits are the version.
    const std::uint16_t blipType = static_cast<std::uint16_t>(word >> 16);
    const std::uint16_t instance = static_cast<std::uint16_t>((word >> 4) & 0xFFF);
    const std::uint32_t blipLength = entry->GetDWord(at + 4);
    if (blipType < fbt::BlipFirst || blipType > fbt::BlipLast)
        return xlsFail;
    // The blip must fit in the entry, match the size the entry states and hold at least one
    // identifier. The subtraction cannot wrap, as at + 8 was checked against length above.
    if (blipLength > length - at - 8 || size != blipLength + 8 || blipLength < 16)
        return xlsFail;
    const std::uint16_t kind = static_cast<std::uint16_t>(blipType - fbt::BlipFirst);
    readBlip = std::make_unique<TXLSBlob>(8 + blipLength);
    readBlip->AppendBlobPart(*entry, at, 8 + blipLength);
    at += 8;
    const std::uint32_t blipEnd = at + blipLength;
    for (int i = 0; i < 16; ++i)
        id[i] = entry->GetByte(at + i);
    // Keeps the identifier from the file, while id is replaced by the digest once the data are
    // found.
    emfId = id;
    type = static_cast<std::uint8_t>(kind);
    at += 16;
    // An odd instance carries a second identifier.
    if (instance & 1)
        at += 16;
    if (HasMetafileHeader(kind)) {
        if (at + 34 > blipEnd)
            return xlsFail;
        uncompressedSize = entry->GetDWord(at);
        left = static_cast<std::int32_t>(entry->GetDWord(at + 4));
        top = static_cast<std::int32_t>(entry->GetDWord(at + 8));
        right = static_cast<std::int32_t>(entry->GetDWord(at + 12));
        bottom = static_cast<std::int32_t>(entry->GetDWord(at + 16));
        sizeX = entry->GetDWord(at + 20);
        sizeY = entry->GetDWord(at + 24);
        savedSize = entry->GetDWord(at + 28);
        compression = entry->GetByte(at + 32);
        filter = entry->GetByte(at + 33);
        at += 34;
    } else if (IsBitmap(kind)) {
        if (at + 1 > blipEnd)
            return xlsFail;
        at += 1;
    } else {
        // The layout of other kinds is not taken apart: data stays null, id stays as stored, and
        // the entry lives on through readBlip.
        return xlsOK;
    }
    data = std::make_unique<TXLSBlob>(blipEnd - at);
    data->AppendBlobPart(*entry, at, blipEnd - at);
    // Made from the data as in AddPicture, so that adding the same bytes later finds this entry.
    id = TMD4Hash::Digest(data->GetData(), data->GetLength());
    return xlsOK;
}

TMSOPicture* TMSOPictureList::Get(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return pictures_[static_cast<std::size_t>(index)].get();
}

// The returned pointer survives growth of the vector, which holds pointers and not the pictures
// themselves. emplace leaves an existing key alone, so of two entries with one identifier Find
// gives the first.
TMSOPicture* TMSOPictureList::Add(std::unique_ptr<TMSOPicture> picture)
{
    TMSOPicture* p = picture.get();
    pictures_.push_back(std::move(picture));
    byId_.emplace(p->IdText(), p);
    return p;
}

TMSOPicture* TMSOPictureList::Find(const std::u16string& idText) const
{
    auto found = byId_.find(idText);
    return found == byId_.end() ? nullptr : found->second;
}

// Position and index part ways once an entry is dropped: if the second of three fails, position 2
// is found at index 1.
TMSOPicture* TMSOPictureList::AtPosition(std::int32_t position) const
{
    for (const auto& p : pictures_)
        if (p->position == position)
            return p.get();
    return nullptr;
}

int TMSOPictureList::IndexOf(const TMSOPicture* picture) const
{
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        if (pictures_[i].get() == picture)
            return static_cast<int>(i);
    return -1;
}

// The container header takes 8 bytes. An empty store takes none, as WriteRecords then leaves the
// container out.
std::uint32_t TMSOPictureList::StoreSize() const
{
    if (pictures_.empty())
        return 0;
    std::uint32_t size = 8;
    for (const auto& p : pictures_)
        size += p->EntrySize();
    return size;
}

int TMSOPictureList::ReadStore(const TXLSBlobList& pieces, std::uint32_t offset, std::uint32_t length)
{
    std::uint32_t at = 0;
    while (at < length) {
        TMSOHeader header;
        // Read moves headerAt past the header, while at stays on the entry's start until the end
        // of the loop.
        std::uint32_t headerAt = offset + at;
        if (length - at < 8 || header.Read(pieces, headerAt) != xlsOK)
            return xlsFail;
        // Compared with what remains, not added to at, so a huge length cannot wrap around.
        if (header.Length() > length - at - 8)
            return xlsFail;
        // An entry that cannot be read is dropped; the others keep their positions.
        auto picture = std::make_unique<TMSOPicture>();
        // The number is used up before the entry is read, so a dropped entry leaves a gap.
        picture->position = entriesRead_++;
        if (picture->ReadFrom(header, pieces, headerAt) == xlsOK)
            Add(std::move(picture));
        at += 8 + header.Length();
    }
    return xlsOK;
}

// Four colours of 4 bytes and a header of 8 make the 24 that GetSize adds.
TMSODrawingGroup::TMSODrawingGroup()
{
    auto colors = std::make_unique<TXLSBlob>(16);
    for (std::uint32_t v : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u})
        colors->AddDWord(v);
    splitMenuColors_ = TMsoFbtUnknown(TMSOHeader(0, 4, fbt::SplitMenuColors, 16), std::move(colors));
}

// Destroys the pictures, so pointers from Get, Add, Find or AtPosition must not be used
// afterwards. The split menu colours are set in the constructor and stay.
void TMSODrawingGroup::Clear()
{
    pictures_ = TMSOPictureList();
    dgg_ = TMsoFbtDGG();
    opt_ = TMsoFbtOpt();
}

TMSOPicture* TMSODrawingGroup::AddPicture(std::uint8_t type, const std::uint8_t* data, std::uint32_t length)
{
    if (!data || length == 0 || type == msoPictureNone || type == msoPicturePICT || type > msoPictureDIB)
        return nullptr;
    const auto digest = TMD4Hash::Digest(data, length);
    // Only the digest is compared: the same bytes under another type give the earlier entry with
    // its own type.
    if (TMSOPicture* same = pictures_.Find(TMD4Hash::HexText(digest))) {
        ++same->refCount;
        return same;
    }
    auto picture = std::make_unique<TMSOPicture>();
    picture->type = type;
    picture->refCount = 1;
    picture->id = digest;
    picture->emfId = digest;
    picture->data = std::make_unique<TXLSBlob>(length);
    picture->data->AddBytes(data, length);
    // The data are stored as passed in, so both metafile sizes are equal; the bounds and extents
    // stay 0 here.
    picture->uncompressedSize = picture->savedSize = length;
    return pictures_.Add(std::move(picture));
}

std::uint32_t TMSODrawingGroup::GetSize() const
{
    // 24 is the split menu colour record and 8 the outer container's header.
    return dgg_.GetSize() + pictures_.StoreSize() + opt_.GetSize() + 24 + 8;
}

int TMSODrawingGroup::WriteRecords(TXLSBlobList& pieces, std::uint16_t maximum) const
{
    const std::uint32_t total = GetSize();
    TXLSBiffWriter writer(pieces, maximum);
    writer.StartRecord(rid::MSODRAWINGGROUP, total);
    // The picture data go to the pieces straight from the store.
    TXLSBlob blob(256);
    WriteMsoHeader(blob, 0xF, 0, total - 8, fbt::DggContainer);
    dgg_.WriteTo(blob);
    if (pictures_.Count() > 0) {
        WriteMsoHeader(blob, 0xF, static_cast<std::uint16_t>(pictures_.Count()), pictures_.StoreSize() - 8,
                       fbt::BStoreContainer);
        for (int i = 0; i < pictures_.Count(); ++i) {
            const TMSOPicture& picture = *pictures_.Get(i);
            picture.WriteHeadTo(blob);
            // What has gathered in blob precedes the picture data and must be appended first, then
            // emptied so that it does not go out twice. An entry without a tail leaves its head
            // there for the next append.
            if (const TXLSBlob* tail = picture.Tail()) {
                writer.Append(&blob);
                blob.Reset();
                writer.Append(tail);
            }
        }
    }
    opt_.WriteTo(blob);
    splitMenuColors_.WriteTo(blob);
    writer.Append(&blob);
    writer.Flush();
    return xlsOK;
}

int TMSODrawingGroup::ReadRecords(const TXLSBlobList& pieces)
{
    std::uint32_t offset = 0;
    TMSOHeader container;
    // Data that do not start with the container leave the group as it is and count as success.
    if (container.Read(pieces, offset) != xlsOK || container.Type() != fbt::DggContainer)
        return xlsOK;
    const std::uint64_t size = pieces.DataSize();
    std::uint64_t budget = std::min<std::uint64_t>(container.Length(), size - 8);
    if (container.Length() > size - 8)
        return xlsFail;
    try {
        while (budget > 0) {
            TMSOHeader header;
            if (budget < 8 || header.Read(pieces, offset) != xlsOK)
                return xlsFail;
            budget -= 8;
            // Checked before the child is read, so its length cannot reach beyond the container;
            // the budget falls in step with offset, by header and then by body.
            if (header.Length() > budget)
                return xlsFail;
            int r = xlsOK;
            switch (header.Type()) {
            case fbt::BStoreContainer:
                r = pictures_.ReadStore(pieces, offset, header.Length());
                break;
            case fbt::Dgg:
                r = dgg_.ReadFrom(header, pieces, header.Length(), offset);
                break;
            case fbt::Opt:
                r = opt_.ReadFrom(header, pieces, header.Length(), offset);
                break;
            // Other children are skipped. Split menu colours in the data are among them, so the
            // constructor's values are what is written.
            default:
                break;
            }
            if (r != xlsOK)
                return r;
            offset += header.Length();
            budget -= header.Length();
        }
    } catch (const std::exception&) {
        // An exception on the way, such as a failed allocation, is reported as an ordinary read
        // failure.
        return xlsFail;
    }
    return xlsOK;
}
