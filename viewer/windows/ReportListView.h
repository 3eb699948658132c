#pragma once
// A report list over a three-column CReportModel: several rows may be selected, the
// selection shows without focus. The column widths come from the profile section when the
// columns are set up and go back to it when the view is destroyed, if it was ever shown;
// the name column takes the width the others leave (until the user sizes it; then the last
// column reaches to the pane's right edge), and a double click on a divider fits the
// column to its contents. A name cut short shows whole as its tooltip. A click on a column title sorts by that column,
// the next click reverses, the third returns to the stored order. Rows drag out as text. A right click acts on the row
// under the mouse.

#include <QString>
#include <QTreeView>

#include <array>
#include <string>
#include <vector>

class CReportModel;
class QMenu;

class CReportListView : public QTreeView {
    Q_OBJECT
public:
    // section: "ListView" or "SearchView".
    CReportListView(QString section, QWidget* parent = nullptr);
    // Writes the column widths.
    ~CReportListView() override;

    // Sets the model's column widths from the profile (defaults: DefaultColumnWidth); once.
    void CreateColumns();
    void SaveColumnWidths() const;
    // The width a column gets when the profile holds none: 200 for the name, what a date
    // and time takes in the view's font for the date, 80 for the size (at least what the
    // column's title takes).
    int DefaultColumnWidth(int column) const;
    // The width the column was given (the profile's, the default, or the user's); for the
    // last column the width before it was stretched to the pane's edge. What is stored.
    int ColumnWidth(int column) const;
    // The width that fits the column's title and the texts of its rows on screen: what a
    // double click on the column's divider gives.
    int FittedColumnWidth(int column) const;
    // The width that fits the title and the texts of the rows on screen only.
    int VisibleRowsWidth(int column) const;
    // The tooltip at pos (viewport coordinates): the whole text of a cell that cuts it
    // short, else empty (a cell that shows all of its text raises nothing).
    QString ToolTipAt(const QPoint& pos) const;
    // Selected rows, lowest first.
    std::vector<int> SelectedRows() const;
    // What copying the selection puts on the clipboard: one selected row gives its path
    // (CReportModel::RowPath) alone; several give one line each, ending in CR LF as the
    // lists exported to the clipboard do. Empty when nothing is selected.
    std::u16string SelectedPathsText() const;
    // The lowest selected row; -1 when none is selected.
    int FirstSelectedRow() const;
    // A click on column's title: ascending, then descending, then the stored order.
    void ClickColumnTitle(int column);
    // Returns the rows to the stored order.
    void RestoreStoredOrder();
    bool IsSorted() const;
    // Before a context menu at pos (viewport coordinates): a row under pos that is not
    // selected becomes the selection; a selected one keeps the selection as it is.
    void SelectRowForContextMenu(const QPoint& pos);

protected:
    void setModel(QAbstractItemModel* model) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    CReportModel* ReportModel() const;
    // Appends "元の順序に戻す(&O)" to a context menu, greyed while the rows are in the stored order.
    void AddRestoreOrderItem(QMenu* menu);

private:
    // Sets the columns from their own widths: the first takes the blank room (until the user
    // sizes it), else the last reaches the pane's edge.
    void ArrangeColumns();
    void UpdateSortIndicator();

    QString m_strSection;
    bool m_bColumnsCreated = false;
    bool m_bShown = false;
    bool m_bArranging = false;
    bool m_bGrowFirst = true;
    std::array<int, 3> m_ownWidths{};  // what ColumnWidth gives
};
