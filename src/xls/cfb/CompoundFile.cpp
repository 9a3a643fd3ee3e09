/*
 * Reads and edits a tree of named storages and streams through handles that hold a shared Document
 * and a node index. Operations on content first pass usable(), then mostly run under guarded(), so
 * errors come back as codes. Opened documents resolve a stream's sector chain on first use and
 * never change. Writable ones collect writes in one cached block per stream, append sectors when
 * another block is needed, and become a complete file with the root's commit(). Handles keep the
 * Document alive, but releasing an uncommitted root discards the work and invalidates the
 * remaining handles.
 */
#include "xls/cfb/CompoundFile.h"

#include "xls/cfb/CfbDocument.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

namespace xls::cfb {

namespace {

// Runs an operation, turning an allocation failure into its result code.
template <typename F> int guarded(F&& f)
{
    // Both exceptions mean that a container could not grow: bad_alloc when memory runs out,
    // length_error when the requested size is beyond what the container can ever hold.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return CfbNoMemory;
    } catch (const std::length_error&) {
        return CfbNoMemory;
    }
}

bool validName(std::u16string_view name)
{
    // The length is counted in UTF-16 units without the terminator. commit() copies a name into
    // its fixed directory field without a further check, so new names must be bounded here.
    if (name.empty() || name.size() > MaxNameLength)
        return false;
    for (char16_t c : name)
        if (c == 0 || c == u'/' || c == u'\\' || c == u':' || c == u'!')
            return false;
    return true;
}

std::uint64_t ceilDiv(std::uint64_t a, std::uint64_t b)
{
    return a / b + (a % b != 0 ? 1 : 0);
}

// Checks that a handle may be used; for changes also that the tree is writable.
int usable(const std::shared_ptr<Document>& doc, int node, bool change)
{
    // The handle is checked before the document is touched, since a closed one has a null doc and
    // node -1. A removed node keeps its slot, so stale handles to it are recognised below and get
    // CfbReleased.
    if (!doc || node < 0 || node >= static_cast<int>(doc->nodes.size()))
        return CfbInvalidArgument;
    if (doc->released || doc->nodes[node].removed)
        return CfbReleased;
    if (change && (!doc->writable || doc->committed))
        return CfbReadOnly;
    return CfbOk;
}

// usable() for an operation on a storage that names a child; a new child's name is checked.
int admitChild(const std::shared_ptr<Document>& doc, int node, bool create, std::u16string_view name)
{
    int r = usable(doc, node, create);
    // Opening skips the name check: an odd name in a loaded file can still be found, and a name
    // that doesn't exist ends as CfbNotFound.
    if (r == CfbOk && create && !validName(name))
        r = CfbInvalidName;
    return r;
}

} // namespace

// ---- Document: the element tree ----

Document::~Document()
{
    discard();
}

// Drops uncommitted work: the temporary file and the cached blocks. After a commit temp is empty
// and the caches stay, because small streams are then read from them. A second call finds nothing
// left to do.
void Document::discard()
{
    if (!temp.empty()) {
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        temp.clear();
    }
    if (writable && !committed) {
        for (Node& n : nodes) {
            std::vector<std::uint8_t>().swap(n.cache);
            n.cacheBlock = NoBlock;
        }
    }
}

int Document::findChild(int storage, std::u16string_view name) const
{
    // Names are compared with the same compareNames() that orders the directory, so names equal
    // under it count as one element.
    for (int c : nodes[storage].children)
        if (!nodes[c].removed && compareNames(name, nodes[c].name) == 0)
            return c;
    return -1;
}

// The returned id is an index that stays good for the document's life, because removed nodes keep
// their slots. push_back may move the nodes, so a Node reference taken before this call must not
// be used after it. Parent -1 is for the root.
int Document::addNode(int parent, std::u16string_view name, ElementType type)
{
    Node n;
    n.name = std::u16string(name);
    n.type = type;
    n.parent = parent;
    nodes.push_back(std::move(n));
    int id = static_cast<int>(nodes.size()) - 1;
    if (parent >= 0)
        nodes[parent].children.push_back(id);
    return id;
}

// Unlinks the node from its parent, then marks the whole subtree. Nothing is erased from nodes, as
// that would shift the ids held by other handles. The sectors given up aren't reused; commit()
// leaves them unclaimed in the FAT.
void Document::removeNode(int node)
{
    if (nodes[node].parent >= 0) {
        auto& siblings = nodes[nodes[node].parent].children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), node), siblings.end());
    }
    std::vector<int> stack{node};
    while (!stack.empty()) {
        Node& n = nodes[stack.back()];
        stack.pop_back();
        n.removed = true;
        std::vector<std::uint8_t>().swap(n.cache);
        n.cacheBlock = NoBlock;
        n.chain.clear();
        n.chain.shrink_to_fit();
        stack.insert(stack.end(), n.children.begin(), n.children.end());
    }
}

// ---- Document: stream bytes ----

namespace {

// Calls io(fileOffset, done, part) for the pieces of [pos, pos + n) in a sector chain,
// joining sectors that follow each other in the file into one piece.
template <typename Io>
int forEachRun(const Document& doc, const std::vector<std::uint32_t>& chain, std::uint64_t pos, std::size_t n,
               int failure, Io&& io)
{
    // With 512-byte sectors, chain {7, 8, 20}, pos 100 and n 1200, the first piece starts 100
    // bytes into sector 7 and runs through sector 8, 412 + 512 = 924 bytes. Sector 20 doesn't
    // follow 8, so the remaining 276 bytes are a second piece. Running off the chain's end gives
    // CfbCorrupt, after the earlier pieces were already handled.
    std::size_t done = 0;
    while (done < n) {
        std::uint64_t index = pos / doc.sectorSize;
        std::size_t offset = static_cast<std::size_t>(pos % doc.sectorSize);
        if (index >= chain.size())
            return CfbCorrupt;
        std::size_t run = doc.sectorSize - offset;
        std::uint64_t next = index + 1;
        while (run < n - done && next < chain.size() && chain[next] == chain[next - 1] + 1) {
            run += doc.sectorSize;
            ++next;
        }
        std::size_t part = std::min(run, n - done);
        if (!io(doc.sectorOffset(chain[index]) + offset, done, part))
            return failure;
        pos += part;
        done += part;
    }
    return CfbOk;
}

} // namespace

int Document::readSectorBytes(const std::vector<std::uint32_t>& chain, std::uint64_t pos, std::uint8_t* out,
                              std::size_t n)
{
    // The same failed read means different things: in a writable document its own working file
    // failed, in an opened one the file ends too early.
    return forEachRun(*this, chain, pos, n, writable ? CfbFileError : CfbTruncated,
                      [&](std::uint64_t at, std::size_t done, std::size_t part) {
                          return file.readAt(at, out + done, part);
                      });
}

// Allocates nothing: the chain must already reach pos + n, or the call ends with CfbCorrupt after
// writing the part it covers.
int Document::writeSectorBytes(const std::vector<std::uint32_t>& chain, std::uint64_t pos,
                               const std::uint8_t* in, std::size_t n)
{
    return forEachRun(*this, chain, pos, n, CfbFileError,
                      [&](std::uint64_t at, std::size_t done, std::size_t part) {
                          return file.writeAt(at, in + done, part);
                      });
}

// Resolves an opened stream's chain once and remembers the outcome, so a damaged stream gives the
// same error each time without another walk. For a mini stream the chain holds mini sector
// numbers, otherwise sector numbers. Writable documents build their chains while writing and skip
// this.
int Document::prepareStream(Node& node)
{
    if (writable || node.chainWalked)
        return node.chainResult;
    node.chainWalked = true;
    node.chain.clear();
    if (node.size == 0)
        return node.chainResult = CfbOk;
    std::uint64_t unit = node.mini ? MiniSectorSize : sectorSize;
    std::uint64_t domain = node.mini ? ceilDiv(miniContainerSize, MiniSectorSize) : sectorCount;
    std::uint64_t needed = ceilDiv(node.size, unit);
    // A chain without repeats can't be longer than the number of units that exist, so an
    // impossible size is refused before the walk.
    if (needed > domain)
        return node.chainResult = node.mini ? CfbCorrupt : CfbTruncated;
    int r = walkChain(node.mini ? miniFat : fat, node.start, domain, needed, node.chain);
    if (r != CfbOk) {
        node.chain.clear();
        return node.chainResult = r;
    }
    // The chain ended before the stated size was covered; readStream() relies on this check when
    // it indexes the chain of a mini stream.
    if (node.chain.size() < needed) {
        node.chain.clear();
        return node.chainResult = CfbCorrupt;
    }
    if (node.mini) {
        // The mini stream's sectors, too, may end in a cut-short last sector of the file.
        for (std::size_t i = 0; i < node.chain.size(); ++i) {
            std::uint64_t at = std::uint64_t(node.chain[i]) * MiniSectorSize;
            // The last mini sector needs just the bytes in use: for 130 bytes, 130 - 2 * 64 = 2. A
            // mini sector number 9 lies at byte 576 of the container, so 64 bytes into the
            // container's second sector when sectors have 512 bytes.
            std::uint64_t need = i + 1 == node.chain.size() ? node.size - i * MiniSectorSize : MiniSectorSize;
            std::uint64_t index = at / sectorSize;
            if (index >= miniContainer.size() ||
                sectorOffset(miniContainer[index]) + at % sectorSize + need > file.size()) {
                node.chain.clear();
                return node.chainResult = CfbTruncated;
            }
        }
    } else {
        // Only the file's last sector may be cut short; the stream may need less of it.
        std::uint64_t last = sectorCount - 1;
        // A stream of 1100 bytes in 512-byte sectors needs 3 of them and has a tail of 1100 - 1024
        // = 76. If the file's last sector ends the chain, 76 bytes must be there; anywhere else in
        // the chain it must be whole. sectorCount is at least 1 here, as needed is not above it.
        std::uint64_t tail = node.size - (needed - 1) * sectorSize;
        for (std::size_t i = 0; i < node.chain.size(); ++i) {
            if (node.chain[i] != last)
                continue;
            std::uint64_t need = i + 1 == node.chain.size() ? tail : sectorSize;
            if (sectorOffset(node.chain[i]) + need > file.size()) {
                node.chain.clear();
                return node.chainResult = CfbTruncated;
            }
        }
    }
    return node.chainResult = CfbOk;
}

int Document::readStream(Node& node, std::uint64_t pos, void* buffer, std::size_t n, std::size_t* done)
{
    *done = 0;
    // Reading at or behind the end is a success with 0 bytes, and a longer request is cut to what
    // is left.
    if (pos >= node.size || n == 0)
        return CfbOk;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, node.size - pos));
    auto* out = static_cast<std::uint8_t*>(buffer);

    if (!writable) {
        int r = prepareStream(node);
        if (r != CfbOk)
            return r;
        if (!node.mini) {
            r = readSectorBytes(node.chain, pos, out, n);
        } else {
            // Two mappings are chained: stream position to mini sector, then mini sector to a
            // position in the container, whose own sectors readSectorBytes() looks up.
            // Neighbouring mini sectors are joined first. With chain {4, 5}, position 10 and 100
            // bytes, the run is 54 + 64 = 118, so one read of 100 bytes at 4 * 64 + 10 = 266 does
            // it.
            std::size_t left = n;
            std::uint64_t at = pos;
            std::uint8_t* to = out;
            while (left > 0 && r == CfbOk) {
                std::uint64_t k = at / MiniSectorSize;
                std::size_t offset = static_cast<std::size_t>(at % MiniSectorSize);
                std::size_t run = MiniSectorSize - offset;
                std::uint64_t next = k + 1;
                while (run < left && next < node.chain.size() &&
                       node.chain[next] == node.chain[next - 1] + 1) {
                    run += MiniSectorSize;
                    ++next;
                }
                std::size_t part = std::min(run, left);
                r = readSectorBytes(miniContainer, std::uint64_t(node.chain[k]) * MiniSectorSize + offset, to,
                                    part);
                to += part;
                at += part;
                left -= part;
            }
        }
        if (r != CfbOk)
            return r;
        *done = n;
        return CfbOk;
    }

    std::size_t left = n;
    while (left > 0) {
        std::uint64_t block = pos / CacheBlockSize;
        std::size_t offset = static_cast<std::size_t>(pos % CacheBlockSize);
        std::size_t part = std::min(left, CacheBlockSize - offset);
        if (block == node.cacheBlock) {
            // Everything below the stream's size in the cached block is in the cache.
            std::memcpy(out, node.cache.data() + offset, part);
        } else {
            // Sectors may cover less than the stream's size, after setSize() or a write past the
            // end. Bytes behind the covered part were never written and read as zeros.
            std::uint64_t covered = static_cast<std::uint64_t>(node.chain.size()) * sectorSize;
            std::size_t fromSectors =
                pos < covered ? static_cast<std::size_t>(std::min<std::uint64_t>(part, covered - pos)) : 0;
            int r = readSectorBytes(node.chain, pos, out, fromSectors);
            if (r != CfbOk)
                return r;
            std::memset(out + fromSectors, 0, part - fromSectors);
        }
        out += part;
        pos += part;
        left -= part;
        *done += part;
    }
    return CfbOk;
}

// Hands out new numbers at the end of the file without writing anything, so the caller must fill
// the sectors. Numbers are never given out twice. When the limit is exceeded, the chain is left as
// it was.
int Document::allocateSectors(std::vector<std::uint32_t>& chain, std::uint64_t count)
{
    // Leave room for the tables that the commit adds behind the data.
    constexpr std::uint64_t limit = MaxRegSect / 2;
    if (sectorCount + count > limit)
        return CfbTooLarge;
    for (std::uint64_t i = 0; i < count; ++i)
        chain.push_back(static_cast<std::uint32_t>(sectorCount++));
    return CfbOk;
}

// Writes the cached block out if it changed and leaves the stream without one. The cache is given
// up at the very end, after the writes succeeded; an early return keeps the block marked as cached
// and dirty.
int Document::flushCache(Node& node)
{
    if (node.cacheBlock == NoBlock)
        return CfbOk;
    if (node.cacheDirty && !node.cache.empty()) {
        std::uint64_t blockStart = node.cacheBlock * CacheBlockSize;
        std::uint64_t end = blockStart + node.cache.size();
        std::uint64_t needed = ceilDiv(end, sectorSize);
        std::uint64_t have = node.chain.size();
        if (have < needed) {
            int r = allocateSectors(node.chain, needed - have);
            if (r != CfbOk)
                return r;
            // New sectors before this block lie in a gap that reads as zeros.
            std::uint64_t firstOfBlock = blockStart / sectorSize;
            // Sectors from the block's own start on need no zeros here, because the write below
            // fills them and the tail is cleared after it.
            for (std::uint64_t i = have; i < std::min(needed, firstOfBlock); ++i)
                if (!file.writeZerosAt(sectorOffset(node.chain[i]), sectorSize))
                    return CfbFileError;
        }
        int r = writeSectorBytes(node.chain, blockStart, node.cache.data(), node.cache.size());
        if (r != CfbOk)
            return r;
        // Clears the rest of the last sector, so a stream that grows later reads zeros there. A
        // block ending at byte 1300 leaves 276 bytes in its third 512-byte sector, and the other
        // 236 are zeroed.
        std::size_t tail = static_cast<std::size_t>(end % sectorSize);
        if (tail != 0 && !file.writeZerosAt(sectorOffset(node.chain[needed - 1]) + tail, sectorSize - tail))
            return CfbFileError;
    }
    node.cacheDirty = false;
    node.cacheBlock = NoBlock;
    node.cache.clear();
    return CfbOk;
}

int Document::writeStream(Node& node, std::uint64_t pos, const void* data, std::size_t n)
{
    // Subtracting on the limit's side keeps pos + n from overflowing in the test.
    if (pos > MaxStreamSize || n > MaxStreamSize - pos)
        return CfbTooLarge;
    const auto* in = static_cast<const std::uint8_t*>(data);
    while (n > 0) {
        std::uint64_t block = pos / CacheBlockSize;
        if (block != node.cacheBlock) {
            // The old block has to be written before the cache is refilled, or its changes would
            // be lost.
            int r = flushCache(node);
            if (r != CfbOk)
                return r;
            std::uint64_t blockStart = block * CacheBlockSize;
            // The part of the block that lies below the current size, 0 when writing starts a new
            // block at or past the end. resize() adds zeros, and bytes that no sector covers keep
            // them.
            std::uint64_t valid =
                node.size > blockStart ? std::min<std::uint64_t>(node.size - blockStart, CacheBlockSize) : 0;
            node.cache.resize(static_cast<std::size_t>(valid));
            std::uint64_t covered = static_cast<std::uint64_t>(node.chain.size()) * sectorSize;
            if (covered > blockStart) {
                std::size_t fromSectors =
                    static_cast<std::size_t>(std::min<std::uint64_t>(valid, covered - blockStart));
                r = readSectorBytes(node.chain, blockStart, node.cache.data(), fromSectors);
                if (r != CfbOk)
                    return r;
            }
            // Set after loading succeeded, so a failed read doesn't leave a half-filled cache
            // passing for this block.
            node.cacheBlock = block;
        }
        std::size_t offset = static_cast<std::size_t>(pos % CacheBlockSize);
        std::size_t part = std::min(n, CacheBlockSize - offset);
        // When the write starts behind the cached bytes, the resize fills the gap with zeros.
        if (node.cache.size() < offset + part)
            node.cache.resize(offset + part);
        std::memcpy(node.cache.data() + offset, in, part);
        node.cacheDirty = true;
        in += part;
        pos += part;
        n -= part;
        // Size and cache grow together, piece by piece. readStream() depends on this: it copies
        // from the cache whatever lies below the size in the cached block.
        node.size = std::max(node.size, pos);
    }
    return CfbOk;
}

// Growing just records the new size; the added range has no sectors, reads as zeros, and gets them
// in commit() or a later flush. Flushing first means that shrinking has to deal with sectors
// alone, not with a cached block that reaches past the new end.
int Document::resizeStream(Node& node, std::uint64_t newSize)
{
    if (newSize > MaxStreamSize)
        return CfbTooLarge;
    int r = flushCache(node);
    if (r != CfbOk)
        return r;
    if (newSize < node.size) {
        std::uint64_t keep = ceilDiv(newSize, sectorSize);
        if (node.chain.size() > keep)
            node.chain.resize(static_cast<std::size_t>(keep));
        // Old bytes behind the new end must go, or growing again would bring them back. For
        // newSize 700 and 512-byte sectors, 2 sectors stay, and the second keeps 188 bytes and has
        // 324 zeroed. A chain shorter than keep has no sector there to clear.
        std::size_t tail = static_cast<std::size_t>(newSize % sectorSize);
        if (tail != 0 && node.chain.size() == keep &&
            !file.writeZerosAt(sectorOffset(node.chain[keep - 1]) + tail, sectorSize - tail))
            return CfbFileError;
    }
    node.size = newSize;
    return CfbOk;
}

// ---- Stream ----

Stream::~Stream()
{
    release();
}

Stream::Stream(Stream&& other) noexcept
    : doc_(std::move(other.doc_)), node_(other.node_), position_(other.position_)
{
    // The open-stream count passes to the new handle unchanged, so neither side adjusts it.
    other.node_ = -1;
    other.position_ = 0;
}

Stream& Stream::operator=(Stream&& other) noexcept
{
    if (this != &other) {
        release();
        doc_ = std::move(other.doc_);
        node_ = other.node_;
        position_ = other.position_;
        other.node_ = -1;
        other.position_ = 0;
    }
    return *this;
}

// Counts the handle in openStreams, which release() takes back. The target must have been released
// before, or the stream it held would stay counted as open.
void Stream::attach(const std::shared_ptr<Document>& doc, int node)
{
    doc_ = doc;
    node_ = node;
    position_ = 0;
    doc_->nodes[node].openStreams++;
}

std::u16string Stream::name() const
{
    return doc_ ? doc_->nodes[node_].name : std::u16string();
}

int Stream::read(void* buffer, std::size_t count, std::size_t* done)
{
    std::size_t got = 0;
    int r = usable(doc_, node_, false);
    if (r == CfbOk)
        r = guarded([&] { return doc_->readStream(doc_->nodes[node_], position_, buffer, count, &got); });
    // A failed read reports 0 bytes and doesn't move the position, even if some pieces were
    // already copied into the buffer.
    if (r != CfbOk)
        got = 0;
    position_ += got;
    if (done)
        *done = got;
    return r;
}

int Stream::write(const void* data, std::size_t count)
{
    int r = usable(doc_, node_, true);
    if (r != CfbOk)
        return r;
    r = guarded([&] { return doc_->writeStream(doc_->nodes[node_], position_, data, count); });
    // The position moves when the whole write succeeded, not for a part of it.
    if (r == CfbOk)
        position_ += count;
    return r;
}

int Stream::seek(std::int64_t offset, SeekOrigin origin, std::uint64_t* newPosition)
{
    int r = usable(doc_, node_, false);
    if (r != CfbOk)
        return r;
    std::int64_t base = 0;
    if (origin == SeekOrigin::Current)
        base = static_cast<std::int64_t>(position_);
    else if (origin == SeekOrigin::End)
        base = static_cast<std::int64_t>(doc_->nodes[node_].size);
    // Both tests avoid signed overflow. From the end of a 100-byte stream, offset -120 gives -20
    // and is refused. A position past the end is allowed; a write there leaves a gap of zeros.
    if ((offset < 0 && base + offset < 0) || (offset > 0 && base > INT64_MAX - offset))
        return CfbInvalidArgument;
    position_ = static_cast<std::uint64_t>(base + offset);
    if (newPosition)
        *newPosition = position_;
    return CfbOk;
}

// The position stays where it is, so after shrinking it may lie past the end, where reads return 0
// bytes.
int Stream::setSize(std::uint64_t size)
{
    int r = usable(doc_, node_, true);
    if (r != CfbOk)
        return r;
    return guarded([&] { return doc_->resizeStream(doc_->nodes[node_], size); });
}

int Stream::expect(std::uint64_t count)
{
    int r = usable(doc_, node_, true);
    if (r != CfbOk)
        return r;
    // the sectors of the data and of the allocation table that chains them
    return guarded([&] {
        // This reserves room without changing the stream's size. A FAT entry takes 4 bytes per
        // 512-byte sector, 1/128 of the data, so count / 64 is twice that: 16384 bytes for 1 MiB,
        // where the entries take 8192. The four sectors are slack for rounding and the other
        // tables.
        doc_->file.reserve(doc_->file.size() + count + count / 64 + 4 * doc_->sectorSize);
        return static_cast<int>(CfbOk);
    });
}

std::uint64_t Stream::size() const
{
    return doc_ ? doc_->nodes[node_].size : 0;
}

void Stream::release()
{
    if (!doc_)
        return;
    Node& node = doc_->nodes[node_];
    // Work is needed when the last handle of a live, uncommitted stream closes. Freeing its block
    // then keeps memory bounded when many large streams are written one after another. This also
    // runs from the destructor and can't return an error, so the first one is kept for commit() to
    // report.
    if (--node.openStreams == 0 && doc_->writable && !doc_->committed && !doc_->released && !node.removed &&
        node.size >= MiniStreamCutoff) {
        // A large stream goes to its sectors; small ones stay cached for the mini stream.
        int r = guarded([&] { return doc_->flushCache(node); });
        if (r != CfbOk && doc_->deferredError == CfbOk)
            doc_->deferredError = r;
        std::vector<std::uint8_t>().swap(node.cache);
    }
    doc_.reset();
    node_ = -1;
    position_ = 0;
}

// ---- Storage ----

Storage::~Storage()
{
    release();
}

Storage::Storage(Storage&& other) noexcept : doc_(std::move(other.doc_)), node_(other.node_)
{
    other.node_ = -1;
}

Storage& Storage::operator=(Storage&& other) noexcept
{
    if (this != &other) {
        release();
        doc_ = std::move(other.doc_);
        node_ = other.node_;
        other.node_ = -1;
    }
    return *this;
}

std::u16string Storage::name() const
{
    return doc_ ? doc_->nodes[node_].name : std::u16string();
}

int Storage::createStream(std::u16string_view name, Stream& out)
{
    // The old handle is closed before any check, so a failed call leaves out closed.
    out.release();
    int r = admitChild(doc_, node_, true, name);
    if (r != CfbOk)
        return r;
    return guarded([&] {
        int id = doc_->findChild(node_, name);
        if (id >= 0 && doc_->nodes[id].type == ElementType::Stream) {
            // An existing stream is emptied in place and keeps its id, so other handles to it stay
            // usable and see it empty. An existing storage of that name is removed with everything
            // in it.
            Node& n = doc_->nodes[id];
            n.cacheBlock = NoBlock;
            n.cacheDirty = false;
            n.cache.clear();
            n.chain.clear();
            n.size = 0;
        } else {
            if (id >= 0)
                doc_->removeNode(id);
            id = doc_->addNode(node_, name, ElementType::Stream);
        }
        out.attach(doc_, id);
        return static_cast<int>(CfbOk);
    });
}

int Storage::openStream(std::u16string_view name, Stream& out)
{
    out.release();
    int r = admitChild(doc_, node_, false, name);
    if (r != CfbOk)
        return r;
    return guarded([&] {
        int id = doc_->findChild(node_, name);
        if (id < 0 || doc_->nodes[id].type != ElementType::Stream)
            return static_cast<int>(CfbNotFound);
        // Resolving the chain before attaching reports a damaged stream at opening, and no handle
        // to it is given out.
        int p = doc_->prepareStream(doc_->nodes[id]);
        if (p != CfbOk)
            return p;
        out.attach(doc_, id);
        return static_cast<int>(CfbOk);
    });
}

int Storage::createStorage(std::u16string_view name, Storage& out)
{
    out.release();
    int r = admitChild(doc_, node_, true, name);
    if (r != CfbOk)
        return r;
    return guarded([&] {
        int id = doc_->findChild(node_, name);
        // Whatever has this name is removed, contents included; unlike a stream, a storage isn't
        // kept and emptied.
        if (id >= 0)
            doc_->removeNode(id);
        id = doc_->addNode(node_, name, ElementType::Storage);
        out.doc_ = doc_;
        out.node_ = id;
        return static_cast<int>(CfbOk);
    });
}

int Storage::openStorage(std::u16string_view name, Storage& out)
{
    out.release();
    int r = admitChild(doc_, node_, false, name);
    if (r != CfbOk)
        return r;
    int id = doc_->findChild(node_, name);
    if (id < 0 || doc_->nodes[id].type != ElementType::Storage)
        return CfbNotFound;
    out.doc_ = doc_;
    out.node_ = id;
    return CfbOk;
}

int Storage::elements(std::vector<Element>& out) const
{
    out.clear();
    int r = usable(doc_, node_, false);
    if (r != CfbOk)
        return r;
    return guarded([&] {
        for (int c : doc_->nodes[node_].children) {
            const Node& n = doc_->nodes[c];
            if (!n.removed)
                out.push_back(Element{n.name, n.type, n.type == ElementType::Stream ? n.size : 0});
        }
        // Listing uses directory name order instead of the order in which the children were added.
        std::stable_sort(out.begin(), out.end(),
                         [](const Element& a, const Element& b) { return compareNames(a.name, b.name) < 0; });
        return static_cast<int>(CfbOk);
    });
}

int Storage::commit()
{
    int r = usable(doc_, node_, false);
    if (r != CfbOk)
        return r;
    // Committing a substorage, or a document opened for reading, is a success that does nothing;
    // the file is written by the root's commit alone.
    if (node_ != 0 || !doc_->writable)
        return CfbOk;
    r = guarded([&] { return doc_->commit(); });
    // A commit that failed half-way leaves nothing worth committing again.
    if (r != CfbOk && doc_->deferredError == CfbOk)
        doc_->deferredError = r;
    return r;
}

int Storage::memoryImage(std::vector<std::uint8_t>& out) const
{
    int r = usable(doc_, node_, false);
    if (r != CfbOk)
        return r;
    // The header and tables are written by commit(), so before it the memory is not yet a compound
    // file.
    if (!doc_->writable || !doc_->committed || !doc_->file.inMemory())
        return CfbInvalidArgument;
    return guarded([&] {
        out = doc_->file.memory();
        return static_cast<int>(CfbOk);
    });
}

void Storage::release()
{
    if (!doc_)
        return;
    // Giving up an uncommitted root throws the document away. Other handles still hold the
    // Document in memory, but usable() now answers CfbReleased. After a commit they go on reading.
    if (node_ == 0 && doc_->writable && !doc_->committed) {
        doc_->discard();
        doc_->released = true;
    }
    doc_.reset();
    node_ = -1;
}

// ---- Creating and opening ----

namespace {

std::shared_ptr<Document> newWritable()
{
    auto doc = std::make_shared<Document>();
    doc->writable = true;
    // The root must be the first node added: commit() and the create functions expect it at id 0.
    doc->addNode(-1, u"Root Entry", ElementType::Root);
    return doc;
}

} // namespace

int createFile(const std::filesystem::path& path, Storage& root)
{
    root.release();
    return guarded([&] {
        std::error_code ec;
        if (path.empty() || path.filename().empty() || std::filesystem::is_directory(path, ec))
            return static_cast<int>(CfbFileError);
        // Saving over a symbolic link writes the file it points to.
        std::filesystem::path target = path;
        // The commit renames over the target, which would replace a link itself, so links are
        // followed first. A relative link counts from the folder that holds it. After 40 links the
        // next one fails, which ends a loop of links.
        for (int hops = 0; std::filesystem::is_symlink(target, ec); ++hops) {
            std::filesystem::path next = std::filesystem::read_symlink(target, ec);
            if (ec || hops == 40)
                return static_cast<int>(CfbFileError);
            target = next.is_absolute() ? next : target.parent_path() / next;
        }
        if (std::filesystem::is_directory(target, ec) || SectorFile::heldElsewhere(target))
            return static_cast<int>(CfbFileError);
        auto doc = newWritable();
        if (!doc->file.createTemp(target, doc->temp))
            return static_cast<int>(CfbFileError);
        doc->target = target;
        // Filled in last, so any earlier failure leaves root closed and the local document cleans
        // up its temporary file, if one was made.
        root.doc_ = doc;
        root.node_ = 0;
        return static_cast<int>(CfbOk);
    });
}

int createInMemory(Storage& root)
{
    root.release();
    return guarded([&] {
        auto doc = newWritable();
        doc->file.useMemory({});
        root.doc_ = doc;
        root.node_ = 0;
        return static_cast<int>(CfbOk);
    });
}

int openFile(const std::filesystem::path& path, Storage& root)
{
    root.release();
    return guarded([&] {
        auto doc = std::make_shared<Document>();
        if (!doc->file.openRead(path))
            return static_cast<int>(CfbFileError);
        // If loading fails, the local document is destroyed on return and root stays closed.
        int r = doc->load();
        if (r != CfbOk)
            return r;
        root.doc_ = doc;
        root.node_ = 0;
        return static_cast<int>(CfbOk);
    });
}

int openMemory(const void* data, std::size_t size, Storage& root)
{
    root.release();
    return guarded([&] {
        auto doc = std::make_shared<Document>();
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        // The bytes are copied into the vector, so the caller may free its buffer once this
        // returns.
        doc->file.useMemory(std::vector<std::uint8_t>(bytes, bytes + size));
        int r = doc->load();
        if (r != CfbOk)
            return r;
        root.doc_ = doc;
        root.node_ = 0;
        return static_cast<int>(CfbOk);
    });
}

} // namespace xls::cfb
