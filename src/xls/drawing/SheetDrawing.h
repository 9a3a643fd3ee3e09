#pragma once

#include "xls/drawing/DrawingParser.h"
#include "xls/drawing/Notes.h"
#include "xls/drawing/Shapes.h"
#include "xls/drawing/SheetGeometry.h"
#include "xls/formula/StructureChange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TMSODrawingGroup;
class TXLSCustomChart;

// The drawing layer of one worksheet: its shapes (notes, pictures, charts, controls) with their
// drawing records, and the writer and reader of the sheet's MSODRAWING, OBJ, TXO, CONTINUE and NOTE
// records. Its shapes follow the rows and columns of the sheet by their anchors.
class TMsoDrawing : public IXLSReferenceHolder {
public:
    TMsoDrawing(TMSODrawingGroup& group, std::uint32_t sheetId,
                TXLSDrawingGeometry geometry = TXLSDrawingGeometry::Default());
    ~TMsoDrawing() override;
    TMsoDrawing(const TMsoDrawing&) = delete;
    TMsoDrawing& operator=(const TMsoDrawing&) = delete;

    TMSODrawingGroup& Group() const { return group_; }
    std::uint32_t SheetId() const { return sheetId_; }
    const TXLSDrawingGeometry& Geometry() const { return geometry_; }
    // The notes of the sheet by cell, and its pictures.
    TXLSComments& Comments() { return comments_; }
    TXLSShapes& Pictures() { return pictures_; }
    int ShapeCount() const { return static_cast<int>(shapes_.size()); }
    TMsoShapeContainer* Shape(int index) const { return shapes_[static_cast<std::size_t>(index)].get(); }
    TMsoShapeContainer* FindObject(std::uint16_t objectId) const;
    std::uint16_t DrawingId() const { return drawingId_; }
    std::uint32_t PatriarchId() const { return patriarchId_; }
    std::uint32_t LastShapeId() const { return lastShapeId_; }

    // New shapes; they belong to the drawing.
    TMSOShapeTextBox* AddNoteBox(int row, int column);
    TMSOShapeComboBox* AddComboBox(int row, int column);
    // A picture at a cell, width and height in points (0: the picture's own size at 96 dpi, or
    // 100 by 100). The data goes into the workbook's picture store once.
    TMSOShapePictureFrame* AddPictureFrame(int row, int column, std::uint8_t type, const std::uint8_t* data,
                                           std::uint32_t length, double width = 0, double height = 0);
    // Takes the shape out of the list and gives it to the caller.
    std::unique_ptr<TMsoShapeContainer> RemoveShape(TMsoShapeContainer* shape);

    // Writing (BIFF8 drawing records; notes in both versions).
    void AssignShapeIds();
    void WriteRecords(TXLSBlobList& pieces, std::uint16_t maxData);
    void WriteNotes(TXLSBlobList& pieces, std::uint16_t bofVersion) const;

    // Told of every autofilter drop-down arrow read, once it is in the shape list.
    std::function<void(TMSOShapeComboBox&)> onDropDown;
    // The workbook's formula book, which reads and compiles the formulas of OBJ records; without
    // one they are kept as read.
    TXLSFormulaBook* formulas = nullptr;
    // Every formula of the drawing's objects.
    void ForEachFormula(const std::function<void(TXLSCompiledFormula&)>& visit);

    // Rows or columns inserted into or deleted from the sheet. A shape whose anchor moves with the
    // cells moves with the cell of its top-left corner, both corners alike, to the first line after
    // a deleted block when that cell goes; where lines come or go under it, it keeps its size.
    // Notes follow their cells through the notes, the autofilter's arrows their filter, and shapes
    // anchored not to move with cells stay. The sheet's geometry is taken as the change leaves it.
    void Follow(const TXLSStructureChange& change) override;
    // False when an insert would push a shape that moves with the cells past the sheet's edge.
    bool CanFollow(const TXLSStructureChange& change) const override;

    // Reading, record by record as the sheet's records come. Each gives 1, or -1 for malformed data:
    // the shape being read is dropped and the drawing's walk starts afresh at the next MSODRAWING.
    int ReadDrawing(const TXLSBlobList& pieces);
    int ReadObj(const TXLSBlobList& pieces);
    // TXO with its CONTINUE pieces.
    int ReadTxo(const TXLSBlobList& pieces);
    int ReadNote(std::uint16_t objectId, std::uint16_t row, std::uint16_t column,
                 const std::u16string& author, std::uint16_t options);
    // A chart sub-stream that followed a chart's OBJ; a chart without its shape is freed (-1).
    int AttachChart(std::unique_ptr<TXLSCustomChart> chart);
    void FinishRead();
    // One sheet record of the drawing layer with its CONTINUE pieces (the bodies): MSODRAWING, OBJ,
    // TXO or a BIFF8 NOTE; 0 for other records.
    int ReadRecord(std::uint16_t id, const TXLSBlobList& pieces);

private:
    // Passed: a container whose records are walked but not read (a nested group, which may run over
    // several MSODRAWING records, as every shape of it comes in its own).
    enum class ReadState { Outside, Drawing, DgRecord, Group, Shape, ShapeRecord, Passed };

    std::uint16_t NextObjectId() { return ++objectCounter_; }
    TMsoShapeContainer* Append(std::unique_ptr<TMsoShapeContainer> shape);
    void Place(TMsoShapeContainer& shape) const;
    // Whether the shape's anchor still gives its size: neither the shape nor the cells under it
    // changed since it was read or placed, and it is written as it stands.
    bool AnchorHolds(const TMsoShapeContainer& shape) const;
    void OnHeader(const TMSOHeader& header, bool& skip, bool isContainer);
    void OnRecord(const TMSOHeader& header, const TXLSBlob& body);
    void OnRecordEnd(const TMSOHeader& header);
    int Walk(const TXLSBlobList& pieces, std::int32_t from);
    void ResetRead();

    TMSODrawingGroup& group_;
    std::uint32_t sheetId_;
    TXLSDrawingGeometry geometry_;
    std::uint16_t drawingId_ = 0;
    std::uint16_t objectCounter_ = 0;
    std::uint32_t lastShapeId_ = 0;
    std::uint32_t patriarchId_ = 0;
    std::vector<std::unique_ptr<TMsoShapeContainer>> shapes_;
    std::unordered_map<std::uint16_t, TMsoShapeContainer*> byObjectId_;
    TXLSComments comments_;
    TXLSShapes pictures_;

    // Reading.
    std::unique_ptr<TXLSDrawingParser> parser_;
    std::vector<ReadState> states_;
    std::unique_ptr<TMsoShapeContainer> pending_; // read, its OBJ not yet
    bool pendingByObject_ = false;                // its shape type is not one the library knows
    TMsoShapeContainer* current_ = nullptr;       // the last shape read
    std::string error_;
};
