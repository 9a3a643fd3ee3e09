#pragma once

#include <QString>

#include <cstdint>

// The help topics of the windows that have no other use for their numbers: the page of topic n
// is "stvrn-n.htm".
enum HelpTopic : int {
    MainWindowHelp = 1,
    LayoutViewHelp = 2,
    StockPageHelp = 3,
    DataMenuHelp = 4,
};

// The program's help: HTML pages named after the application's help file, opened in the
// user's browser. While the object lives it answers the application's help event, F1 and the
// Help buttons of messages.
class TUseHTMLHelp {
public:
    // folder: where the pages are; empty: the folder "help" beside the executable.
    explicit TUseHTMLHelp(QString folder = {});
    ~TUseHTMLHelp();
    TUseHTMLHelp(const TUseHTMLHelp&) = delete;
    TUseHTMLHelp& operator=(const TUseHTMLHelp&) = delete;

    QString Folder;

    // One help command (toolkit::HelpCommand) with its data; always handled.
    bool Handle(unsigned command, intptr_t data);

private:
    void Open(const QString& page);
};
