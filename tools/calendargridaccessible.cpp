/*
 * Makes the calendar widget's day grid readable to screen readers: install registers a factory
 * that wraps the grid's table view in GridAccessible, which hands out one CellAccessible per model
 * cell on demand. Each cell works out its date from its displayed day number, its row and the
 * month shown, and is named by that date; header cells become row or column headers. Cell
 * interfaces are registered with QAccessible, cached by child index and deleted with the grid.
 */
#include "tools/calendargridaccessible.h"

#include <QAbstractItemModel>
#include <QAccessibleWidget>
#include <QCalendarWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPointer>
#include <QTableView>

namespace {

// The grid's model has the day names in its first row and the week numbers
// in its first column; every other cell shows a day of the month shown or
// of the weeks around it.
QDate dateOf(const QCalendarWidget *calendar, const QModelIndex &index)
{
    bool isDay = false;
    const int day = index.data(Qt::DisplayRole).toInt(&isDay);
    // The header row and column exist only when the matching header format is not a NoHeader
    // value, so the first day row and column shift with them.
    const int firstRow = calendar->horizontalHeaderFormat() == QCalendarWidget::NoHorizontalHeader ? 0 : 1;
    const int firstColumn = calendar->verticalHeaderFormat() == QCalendarWidget::NoVerticalHeader ? 0 : 1;
    if (!isDay || index.row() < firstRow || index.column() < firstColumn)
        return {};
    QDate month(calendar->yearShown(), calendar->monthShown(), 1);
    const int week = index.row() - firstRow;
    // Large days in the first two weeks belong to the previous month and small days after the
    // fourth week to the next; with March 2024 shown, a 26 in week 0 gives 26 February 2024.
    if (week < 2 && day > 20)
        month = month.addMonths(-1);
    else if (week > 3 && day < 15)
        month = month.addMonths(1);
    return QDate(month.year(), month.month(), day);
}

class GridAccessible;

// One day or header cell, addressed by model row and column; the QPointer turns isValid false once
// the view is destroyed, and most queries then return empty.
class CellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    CellAccessible(QTableView *view, int row, int column) : m_view(view), m_row(row), m_column(column) { }

    bool isValid() const override { return m_view && m_view->model(); }
    // Cells are not QObjects; QAccessible knows them only through the id the grid registers.
    QObject *object() const override { return nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(m_view); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    void setText(QAccessible::Text, const QString &) override { }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !isValid())
            return {};
        const QModelIndex cell = index();
        const QDate date = dateOf(calendar(), cell);
        // Day cells are named by their full date in the long Chinese format, so month and year are
        // spoken along with the day number.
        if (date.isValid())
            return QLocale(QLocale::Chinese, QLocale::China).toString(date, QLocale::LongFormat);
        const QString shown = cell.data(Qt::DisplayRole).toString();
        // Week numbers in the row header column get the week wording around them; the day-name row
        // keeps its shown text.
        if (role() == QAccessible::RowHeader && !shown.isEmpty())
            return QStringLiteral("第%1周").arg(shown);
        return shown;
    }

    QAccessible::Role role() const override
    {
        if (!isValid())
            return QAccessible::Cell;
        if (dateOf(calendar(), index()).isValid())
            return QAccessible::Cell;
        // A cell without a date is a column header only in row 0 while the horizontal header is
        // shown; any other, such as a week number, is a row header.
        return m_row == 0 && calendar()->horizontalHeaderFormat() != QCalendarWidget::NoHorizontalHeader
                   ? QAccessible::ColumnHeader
                   : QAccessible::RowHeader;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const QModelIndex cell = index();
        const QRect shown = m_view->visualRect(cell);
        // Invisible when the view is hidden, the cell has no area, or it lies outside the
        // viewport.
        if (!m_view->isVisible() || shown.isEmpty() || !m_view->viewport()->rect().intersects(shown))
            state.invisible = true;
        // Only day cells can be selected or focused; focused means the view has the keyboard and
        // this cell is its current index.
        if (role() == QAccessible::Cell) {
            state.selectable = true;
            state.focusable = true;
            state.selected = isSelected();
            state.focused = m_view->hasFocus() && m_view->currentIndex() == cell;
        }
        return state;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect shown = m_view->visualRect(index());
        // visualRect is in viewport coordinates; the accessible rectangle is in screen
        // coordinates.
        return QRect(m_view->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this)
                                                       : nullptr;
    }

    bool isSelected() const override
    {
        return isValid() && m_view->selectionModel() && m_view->selectionModel()->isSelected(index());
    }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QModelIndex index() const { return m_view->model()->index(m_row, m_column); }
    const QCalendarWidget *calendar() const
    {
        // Walks up to the nearest QCalendarWidget ancestor, which supplies the header formats and
        // the month shown; null if there is none.
        for (QObject *up = m_view->parent(); up; up = up->parent())
            if (auto *found = qobject_cast<const QCalendarWidget *>(up))
                return found;
        return nullptr;
    }

    QPointer<QTableView> m_view;
    int m_row;
    int m_column;
};

// The grid as a table whose children are numbered as the view numbers them
// in the focus events it sends: a slot for each of its (hidden) header
// views first, so the day under the keyboard is the one announced.
class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit GridAccessible(QTableView *view) : QAccessibleWidget(view, QAccessible::Table) { }
    ~GridAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
    }

    QAccessible::Role role() const override { return QAccessible::Table; }

    // Includes an extra row and column of header slots, which child() answers with null.
    int childCount() const override { return (rowCount() + 1) * (columnCount() + 1); }

    QAccessibleInterface *child(int index) const override
    {
        // With 8 model columns the width is 9, so index 21 is row 21/9-1 = 1, column 21%9-1 = 2;
        // indexes in the first row or column of slots give -1 and no child.
        const int width = columnCount() + 1;
        const int row = index / width - 1;
        const int column = index % width - 1;
        if (index < 0 || row < 0 || column < 0 || row >= rowCount())
            return nullptr;
        // Each cell interface is made once and its registered id cached, so repeated queries and
        // focus events refer to the same object.
        if (const auto found = m_cells.constFind(index); found != m_cells.constEnd())
            return QAccessible::accessibleInterface(found.value());
        auto *cell = new CellAccessible(view(), row, column);
        m_cells.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        auto *cell = child ? const_cast<QAccessibleInterface *>(child)->tableCellInterface() : nullptr;
        // Only cells whose parent is this grid get an index, by the same formula cellAt uses.
        if (!cell || child->parent() != this)
            return -1;
        return (cell->rowIndex() + 1) * (columnCount() + 1) + cell->columnIndex() + 1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        // x and y are screen coordinates, mapped into the viewport before hit-testing.
        const QPoint inside = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex cell = view()->indexAt(inside);
        return cell.isValid() ? cellAt(cell.row(), cell.column()) : nullptr;
    }

    QAccessibleInterface *focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? cellAt(current.row(), current.column()) : nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        return child((row + 1) * (columnCount() + 1) + column + 1);
    }
    int columnCount() const override { return view()->model() ? view()->model()->columnCount() : 0; }
    int rowCount() const override { return view()->model() ? view()->model()->rowCount() : 0; }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }

    // Selection is reported cell by cell from the selection model; row and column selection is
    // neither reported nor changeable.
    int selectedCellCount() const override { return int(selected().size()); }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &cell : selected())
            cells.append(cellAt(cell.row(), cell.column()));
        return cells;
    }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *) override { }

private:
    QTableView *view() const { return static_cast<QTableView *>(widget()); }
    QModelIndexList selected() const
    {
        return view()->selectionModel() ? view()->selectionModel()->selectedIndexes() : QModelIndexList();
    }

    // Filled lazily by the const child(), hence mutable; keys are child indexes, values the ids
    // the destructor deletes.
    mutable QHash<int, QAccessible::Id> m_cells;
};

} // namespace

namespace calendargridaccessible {

void install()
{
    // The static initializer runs once per process, so calling install again adds no second
    // factory.
    static const bool installed = [] {
        QAccessible::installFactory([](const QString &className, QObject *object) -> QAccessibleInterface * {
            auto *view = qobject_cast<QTableView *>(object);
            // Only a QTableView of class QCalendarView whose parent widget is a QCalendarWidget
            // gets the grid interface; returning null leaves every other object to Qt's other
            // factories and defaults.
            if (className == QLatin1String("QCalendarView") && view
                && qobject_cast<QCalendarWidget *>(view->parentWidget()))
                return new GridAccessible(view);
            return nullptr;
        });
        return true;
    }();
    (void)installed;
}

} // namespace calendargridaccessible
