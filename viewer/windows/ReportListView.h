#pragma once
// A report list over a three-column model: several rows may be selected, the selection
// shows without focus, nothing sorts. The column widths come from the profile section when
// the columns are set up and go back to it when the view is destroyed, if it was ever
// shown.

#include <QString>
#include <QTreeView>

#include <vector>

class CReportListView : public QTreeView {
    Q_OBJECT
public:
    // section: "ListView" or "SearchView".
    CReportListView(QString section, QWidget* parent = nullptr);
    // Writes the column widths.
    ~CReportListView() override;

    // Sets the model's column widths from the profile (defaults 200, 100, 80); once.
    void CreateColumns();
    bool ColumnsCreated() const { return m_bColumnsCreated; }
    void SaveColumnWidths() const;
    // Selected rows, lowest first.
    std::vector<int> SelectedRows() const;
    // The lowest selected row; -1 when none is selected.
    int FirstSelectedRow() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_strSection;
    bool m_bColumnsCreated = false;
    bool m_bShown = false;
};
