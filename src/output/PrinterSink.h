#pragma once

// The text writers' sink on the printer: styles become fonts and brushes of the printed text.

#include "output/core/TextSink.h"
#include "toolkit/PrinterText.h"

class PrinterSink : public TextSink {
public:
    explicit PrinterSink(toolkit::PrinterText& printer) : printer_(printer) {}

    bool write(std::string_view text) override;
    bool endLine() override { return printer_.endLine(); }
    bool formFeed() override { return printer_.formFeed(); }
    bool printing() const override { return true; }
    void setStyle(TextStyle style) override;
    void setPointSize(int points) override { printer_.setPointSize(points); }
    void setPixelHeight(int pixels) override { printer_.setPixelHeight(pixels); }
    int pixelsPerInch() const override { return printer_.pixelsPerInch(); }

private:
    toolkit::PrinterText& printer_;
};
