#pragma once

#include <QDialog>
#include <QString>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;
class QTabWidget;
class TProgram;

// Matching of stock and sample lists to the task (modal): two lists of file names relative to
// the program folder, kept in the task's option file. The first name of each list is the one
// that "Open with Matches" loads. Names compare without regard to case.
class TMatchForm : public QDialog {
    Q_OBJECT
public:
    explicit TMatchForm(TProgram& program, QWidget* parent = nullptr);

    TProgram& Program;

    QTabWidget* Pages = nullptr;
    QListWidget* StockList = nullptr;
    QListWidget* SamplList = nullptr;
    QPushButton* AddBut = nullptr;
    QPushButton* CurrBut = nullptr;
    QPushButton* MoveBut = nullptr;
    QPushButton* RemoveBut = nullptr;
    QPushButton* CloseBut = nullptr;

    // The two lists' texts, each name followed by a line break.
    QString MatchStamp() const;
    void DefaultMatches();
    std::vector<std::string> StockNames() const;
    std::vector<std::string> SampleNames() const;
    void SetMatches(const std::vector<std::string>& stock, const std::vector<std::string>& sample);

    // Each acts on the list of the page shown.
    void AddButClick();
    void CurrButClick();
    void MoveButClick();
    void RemoveButClick();
    // True when the list is empty or holds the name; else the warning and false.
    bool CheckStock(const QString& fileName);
    bool CheckSampl(const QString& fileName);
    // Shows the sample page (true) or the stock page.
    void ShowSamplePage(bool sample);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool samplePage() const;
    QListWidget* currentList() const;
    // The selected row of the list shown, or -1 after the message.
    int selectedRow(const QString& message) const;
    // CheckStock and CheckSampl on one list; kind names it in the warning.
    bool checkListed(const QListWidget* list, const QString& fileName, const QString& kind);
    // Appends unless listed; false (nothing added) for a duplicate.
    bool appendName(QListWidget* list, const QString& name);
};

// True when a list of names holds the name, compared without regard to case.
bool ListHoldsName(const std::vector<std::string>& names, const std::string& name);
