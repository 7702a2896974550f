/*
 * Checks the small controls one at a time: hints and enabling of actions, the width of check
 * boxes, the selection and layout of radio groups, and the rule that picks the visible grid
 * columns. The grid rule tests share a fixture that turns a list of field names into the columns
 * of a plain item model. The rule works on the view of that model, and the tests read back which
 * columns stayed visible.
 */
#include "WidgetTestSupport.h"
#include "controls/ActionList.h"
#include "controls/GridColumnRule.h"
#include "controls/SmallControls.h"

#include <QLayout>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

namespace {

TEST(ActionList, GivesCaptionsAsHintsAndKeepsOwnHints) {
    TvykActionList list;
    TvykAction next(QStringLiteral("Weiter"));
    QAction back(QStringLiteral("&Zurück"));
    TvykAction own(QStringLiteral("Drucken"));
    own.setToolTip(QStringLiteral("Etikett drucken"));
    // The list needs a single element type, so the pointers to the derived class are cast to
    // QAction.
    for (QAction* action : {static_cast<QAction*>(&next), &back, static_cast<QAction*>(&own)}) {
        list.AddAction(action);
    }
    // Hints are filled in here, after the actions were added. QAction returns its text when no
    // tool tip is set, so the status tip is the stronger check. The mnemonic sign is stripped from
    // "&Zurück". An action with its own tool tip is left alone, its empty status tip included.
    list.Loaded();
    EXPECT_EQ(next.toolTip(), QStringLiteral("Weiter"));
    EXPECT_EQ(next.statusTip(), QStringLiteral("Weiter"));
    EXPECT_EQ(back.statusTip(), QStringLiteral("Zurück"));
    EXPECT_EQ(own.toolTip(), QStringLiteral("Etikett drucken"));
    EXPECT_TRUE(own.statusTip().isEmpty());
}

TEST(ActionList, FlagsOverrideTheUpdateHandlerOnlyWithoutDefaultEnabling) {
    TvykAction action(QStringLiteral("Speichern"));
    // The handler always enables the action, so a disabled result after Update() can only come
    // from the flags.
    action.OnUpdate = [](TvykAction& a) { a.setEnabled(true); };
    action.vykSecurityEnabled = false;
    action.Update();
    EXPECT_TRUE(action.isEnabled());  // defaults: a plain action

    action.vykUseDefaultEnabled = false;
    action.Update();
    EXPECT_FALSE(action.isEnabled());
    // With the security flag on, the action follows SetvykEnabled.
    action.vykSecurityEnabled = true;
    action.SetvykEnabled(false);
    EXPECT_FALSE(action.isEnabled());
    action.SetvykEnabled(true);
    EXPECT_TRUE(action.isEnabled());
}

TEST(CheckBox, FitsItsWidthOnFocusChangesOnlyWithFocusedBold) {
    QWidget window;
    auto* fitted = new TvykcxCheckBox(QStringLiteral("Drucken mit Vorschau"), &window);
    auto* fixed = new TvykcxCheckBox(QStringLiteral("Simulation"), &window);
    fixed->SetFocusedBold(false);
    fitted->resize(400, 20);
    fixed->resize(400, 20);
    // Puts the boxes, each 20 high, in separate places so that they do not overlap.
    fitted->move(0, 30);
    ASSERT_TRUE(ShowActive(window));
    fitted->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fitted->hasFocus(); }));
    // Gaining the focus shrinks the box from 400 to the width its caption needs. The box without
    // FocusedBold keeps its 400.
    EXPECT_EQ(fitted->width(), fitted->FittedWidth());
    EXPECT_LT(fitted->width(), 400);
    EXPECT_FALSE(fitted->font().bold());  // the default flag does not make it bold
    fixed->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixed->hasFocus(); }));
    EXPECT_EQ(fixed->width(), 400);
}

TEST(RadioGroup, ReportsTheSelectedCaption) {
    TvykcxRadioGroup group;
    group.SetItems({QStringLiteral("B-Verwiegung"), QStringLiteral("C-Verwiegung")});
    // New items come without a selection, and the caption is then empty.
    EXPECT_EQ(group.vykGetSelectedCaption(), QString());
    group.SetItemIndex(1);
    EXPECT_EQ(group.vykGetSelectedCaption(), QStringLiteral("C-Verwiegung"));
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);

    // Four items in two columns: two rows, filled row by row.
    group.SetItems({"a", "b", "c", "d"});
    group.SetColumns(2);
    group.resize(group.sizeHint());
    group.layout()->activate();  // places the items now
    // "a" and "b" share the first row, and "c" starts the second one below "a".
    EXPECT_EQ(group.Item(1)->y(), group.Item(0)->y());
    EXPECT_GT(group.Item(1)->x(), group.Item(0)->x());
    EXPECT_GT(group.Item(2)->y(), group.Item(0)->y());
    EXPECT_EQ(group.Item(2)->x(), group.Item(0)->x());
}

// A grid over a model whose columns are the given fields.
class GridRule : public testing::Test {
protected:
    void UseFields(const QStringList& fields) {
        // setColumnCount also removes columns, so a short field list keeps nothing of a longer one
        // before it.
        m_model.setColumnCount(static_cast<int>(fields.size()));
        m_model.setHorizontalHeaderLabels(fields);
        m_grid.setModel(&m_model);
    }
    QStringList VisibleColumns() const {
        QStringList visible;
        for (int column = 0; column < m_model.columnCount(); ++column) {
            if (!m_grid.isColumnHidden(column)) {
                visible << m_model.headerData(column, Qt::Horizontal).toString();
            }
        }
        return visible;
    }
    QStandardItemModel m_model;
    QTableView m_grid;
};

TEST_F(GridRule, ShowsTheFirstFieldThatIsNoGuid) {
    struct Case {
        QStringList fields;
        QStringList visible;
        // The number of columns the rule keeps in its list, which can differ from the number of
        // fields.
        std::size_t columns;
    };
    // A guid field is listed but not shown, whatever its case, so "VYKGUID" alone leaves no
    // visible column. The field starting with a brace is neither shown nor listed, which gives 2
    // columns for 3 fields.
    const Case cases[] = {
        {{"vykguid", "name", "menge"}, {"name"}, 3},
        {{"name", "menge"}, {"name"}, 2},
        {{"VYKGUID"}, {}, 1},
        {{"{x}intern", "name", "menge"}, {"name"}, 2},
    };
    for (const Case& c : cases) {
        UseFields(c.fields);
        TvykGridColumnRule rule(m_grid);
        rule.CreateAllItems(false);
        EXPECT_EQ(VisibleColumns(), c.visible) << c.fields.join(',').toStdString();
        EXPECT_EQ(rule.Columns().size(), c.columns);
    }
}

TEST_F(GridRule, KeepsVisibilityWhenAColumnIsVisibleAlready) {
    UseFields({"vykguid", "name", "menge"});
    TvykGridColumnRule rule(m_grid);
    // Column 2 is listed first and made visible. CreateAllItems(true) then respects that choice
    // instead of showing "name", and appends only the columns still absent, hence the order 2, 0,
    // 1.
    ASSERT_TRUE(rule.CreateItemByField(2));
    m_grid.setColumnHidden(2, false);
    rule.CreateAllItems(true);
    EXPECT_EQ(VisibleColumns(), QStringList{"menge"});
    EXPECT_EQ(rule.Columns(), (std::vector<int>{2, 0, 1}));
}

}  // namespace
