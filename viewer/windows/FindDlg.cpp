/*
 * Builds the search dialog in code and turns its controls into a checked search request. The
 * constructor creates the controls, closes the conditions part and then loads the last choices
 * from the profile. OnSearchButton copies the controls into the public members, and it accepts
 * only after the conditions, the empty-name test and the pattern have all passed; a refusal shows
 * a message and leaves the dialog open. Closing in either way goes through done, which stores the
 * choices. The owner should read the members only after an accepted result, because a refused
 * attempt has already changed some of them.
 */
#include "FindDlg.h"

#include "CommandIds.h"
#include "DialogUnits.h"
#include "FindFilterPanel.h"
#include "MatchOptionBoxes.h"
#include "NameMatcher.h"
#include "ViewerPrompts.h"
#include "ViewerProfile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
const QString SECTION = QStringLiteral("Find");

// Position and size are in dialog units; CDialogUnits converts them with the dialog's font.
struct CRadioEntry {
    int m_nId;
    const char16_t* m_text;
    int x, y, w, h;
};
// The order matters: entries 0 to 2 are the type and 3 to 5 the scope, and the code finds a radio
// by position. An entry's id must be IDC_TYPE_FILES plus its index, or Radio returns the wrong
// one.
constexpr CRadioEntry RADIOS[6] = {
    {CFindDlg::IDC_TYPE_FILES, u"ファイル名", 17, 38, 47, 10},
    {CFindDlg::IDC_TYPE_FOLDERS, u"フォルダ名", 68, 38, 47, 10},
    {CFindDlg::IDC_TYPE_BOTH, u"両方", 120, 38, 32, 10},
    {CFindDlg::IDC_SCOPE_CURRENT, u"現在のフォルダ", 17, 70, 62, 10},
    {CFindDlg::IDC_SCOPE_CURRENT_AND_BELOW, u"現在のフォルダ以下", 87, 70, 78, 10},
    {CFindDlg::IDC_SCOPE_ALL, u"全てのフォルダ", 171, 70, 60, 10},
};
// The matching options' boxes, in the order of MatchOptionList(); the labels come from it.
struct CMatchBoxPlace {
    int x, y, w;
};
// The constructor indexes this table up to the number of boxes, so a new matching option needs a
// place here too.
constexpr CMatchBoxPlace MATCH_PLACES[5] = {
    {17, 101, 106}, {127, 101, 104}, {17, 113, 114}, {17, 125, 70}, {127, 125, 60},
};
// Where the conditions part begins, below the 検索 button's row: also the dialog's height
// while the part is closed.
constexpr int FILTER_TOP = 162;
}  // namespace

CFindDlg::CFindDlg(IViewerPrompts& prompts, QWidget* parent) : QDialog(parent), m_prompts(prompts)
{
    setWindowTitle(QStringLiteral("検索"));
    const CDialogUnits du(font());
    auto* type = new QGroupBox(QStringLiteral("検索対象"), this);
    type->setGeometry(du.Rect(7, 26, 229, 27).adjusted(0, -4, 0, 0));
    auto* scope = new QGroupBox(QStringLiteral("検索範囲"), this);
    scope->setGeometry(du.Rect(7, 56, 229, 30).adjusted(0, -2, 0, 0));
    auto* label = new QLabel(QStringLiteral("検索する名前(&T)"), this);
    label->setGeometry(du.Rect(9, 10, 58, 8).adjusted(0, -2, 0, 2));
    m_pName = new QLineEdit(this);
    m_pName->setObjectName(QString::number(IDC_NAME));
    m_pName->setGeometry(du.Rect(69, 7, 167, 14));
    label->setBuddy(m_pName);
    // Two groups: a check in one never clears the other.
    auto* typeGroup = new QButtonGroup(this);
    auto* scopeGroup = new QButtonGroup(this);
    for (int i = 0; i < 6; ++i) {
        const CRadioEntry& e = RADIOS[i];
        m_pRadios[i] = new QRadioButton(QString::fromStdU16String(e.m_text), this);
        m_pRadios[i]->setObjectName(QString::number(e.m_nId));
        // The adjustment is in pixels: 12 more on the right and 2 more above and below, giving the
        // label room beyond its dialog units.
        m_pRadios[i]->setGeometry(du.Rect(e.x, e.y, e.w, e.h).adjusted(0, -2, 12, 2));
        // Radios take the focus by click only, so Tab passes over them.
        m_pRadios[i]->setFocusPolicy(Qt::ClickFocus);
        (i < 3 ? typeGroup : scopeGroup)->addButton(m_pRadios[i]);
    }
    auto* match = new QGroupBox(QStringLiteral("一致の条件"), this);
    match->setGeometry(du.Rect(7, 89, 229, 50).adjusted(0, -2, 0, 0));
    m_pMatch = std::make_unique<CMatchOptionBoxes>(this, IDC_MATCH_IGNORE_CASE);
    for (size_t i = 0; i < m_pMatch->Count(); ++i) {
        const CMatchBoxPlace& place = MATCH_PLACES[i];
        m_pMatch->Box(i)->setGeometry(du.Rect(place.x, place.y, place.w, 10).adjusted(0, -2, 12, 2));
    }
    auto* ok = new QPushButton(QStringLiteral("検索(ret)"), this);
    ok->setObjectName(QString::number(IDOK));
    ok->setDefault(true);
    ok->setAutoDefault(true);
    ok->setGeometry(du.Rect(96, 143, 50, 14));
    connect(ok, &QPushButton::clicked, this, &CFindDlg::OnSearchButton);
    setTabOrder(m_pName, ok);
    // The conditions part, closed at first.
    m_pFilterToggle = new QPushButton(this);
    m_pFilterToggle->setObjectName(QString::number(CFindFilterPanel::IDC_FILTER_TOGGLE));
    m_pFilterToggle->setCheckable(true);
    // Without this, a focused toggle would become the default button and Enter would open the
    // conditions instead of searching.
    m_pFilterToggle->setAutoDefault(false);
    m_pFilterToggle->setGeometry(du.Rect(186, 143, 50, 14));
    m_pFilterToggle->setToolTip(
        QStringLiteral("サイズ・更新日・属性・拡張子で絞り込みます。閉じている間は使われません。"));
    m_pFilterPanel = new CFindFilterPanel(du, FILTER_TOP, this);
    connect(m_pFilterToggle, &QPushButton::toggled, this, &CFindDlg::ShowFilters);
    ShowFilters(false);
    // Comes last, since it fills in the name, radio and matching controls made above.
    OnInitDialog();
}

CFindDlg::~CFindDlg() = default;

// Serves both the button and direct calls. A direct call changes the check, which emits toggled
// and enters here once more; the inner call finds the check already set, so it emits nothing and
// the recursion ends.
void CFindDlg::ShowFilters(bool show)
{
    const CDialogUnits du(font());
    m_pFilterToggle->setChecked(show);
    m_pFilterToggle->setText(show ? QStringLiteral("<< 詳細") : QStringLiteral("詳細 >>"));
    m_pFilterPanel->setVisible(show);
    // The size is fixed in both states, so the user cannot resize the dialog. Closed it is 162
    // units high, open 162 plus the panel's HEIGHT.
    setFixedSize(du.Size(243, show ? FILTER_TOP + CFindFilterPanel::HEIGHT : FILTER_TOP));
}

QRadioButton* CFindDlg::Radio(int id) const
{
    // For example, 1007 minus 1003 gives index 4, the current folder and below. An id outside the
    // range gives nullptr.
    return id >= IDC_TYPE_FILES && id <= IDC_SCOPE_ALL ? m_pRadios[id - IDC_TYPE_FILES] : nullptr;
}

QCheckBox* CFindDlg::MatchBox(int id) const
{
    // Works as Radio does: 1023 minus 1020 gives box 3.
    return id >= IDC_MATCH_IGNORE_CASE && id <= IDC_MATCH_REGEX ? m_pMatch->Box(size_t(id - IDC_MATCH_IGNORE_CASE))
                                                                : nullptr;
}

void CFindDlg::OnInitDialog()
{
    m_pName->setText(CViewerProfile::GetString(SECTION, QStringLiteral("last target")));
    // With no stored entry both values are 2: files and folders, in all folders.
    const int type = CViewerProfile::GetInt(SECTION, QStringLiteral("type"), 2);
    const int target = CViewerProfile::GetInt(SECTION, QStringLiteral("target"), 2);
    // A value outside 0..2 checks no radio of its group.
    if (type >= 0 && type <= 2)
        m_pRadios[type]->setChecked(true);
    if (target >= 0 && target <= 2)
        m_pRadios[3 + target]->setChecked(true);
    m_pMatch->Load(SECTION);
    m_pName->setFocus();
}

void CFindDlg::OnSearchButton()
{
    // One pass reads both groups, the scope radios lying three places after the type radios. A
    // group with nothing checked keeps the member's former value, at first files and the current
    // folder.
    for (int i = 0; i < 3; ++i) {
        if (m_pRadios[i]->isChecked())
            m_nSearchType = SearchType(i);  // the radios are in the enumerators' order
        if (m_pRadios[3 + i]->isChecked())
            m_nSearchScope = SearchScope(i);
    }
    m_strSearchText = m_pName->text().toStdU16String();
    // Starts empty each time, so conditions from an earlier refused attempt do not stay once the
    // part is closed.
    m_filter = CSearchFilter();
    if (m_pFilterToggle->isChecked()) {
        const CFilterParse parse = m_pFilterPanel->Parse();
        if (!parse.Ok()) {
            m_prompts.MessageBox(this, QString::fromStdU16String(std::u16string(APP_TITLE)),
                                 QString::fromStdU16String(FilterErrorMessage(parse)), IViewerPrompts::Icon::ICON_NONE);
            return;
        }
        m_filter = parse.m_filter;
    }
    // Tested after the conditions are parsed, because a single condition is enough to allow an
    // empty name.
    if (m_strSearchText.empty() && m_filter.IsEmpty()) {
        m_prompts.MessageBox(this, QString::fromStdU16String(std::u16string(APP_TITLE)),
                             QStringLiteral("検索対象が空欄です"), IViewerPrompts::Icon::ICON_NONE);
        return;
    }
    m_matchOptions = m_pMatch->Options();
    // The owner's function is called only with romaji checked and the function set; otherwise the
    // pattern is prepared with a null dictionary.
    CRomajiDictionary* romaji = m_matchOptions.m_bRomaji && m_romajiDictionary ? m_romajiDictionary() : nullptr;
    CPreparedPattern prepared = PrepareSearchPattern(m_strSearchText, m_matchOptions, romaji);
    if (!prepared.m_pattern) {
        m_prompts.MessageBox(this, QString::fromStdU16String(std::u16string(APP_TITLE)),
                             QString::fromStdU16String(prepared.m_strError), IViewerPrompts::Icon::ICON_NONE);
        return;
    }
    // Set only on success, just before accept, so a refused text never replaces a pattern.
    m_pattern = std::move(prepared.m_pattern);
    m_strNotice = std::move(prepared.m_strNotice);
    accept();
}

void CFindDlg::done(int result)
{
    // QDialog sends both accept and reject through done, so storing here covers OK and cancel. It
    // comes first, so the profile is written before the finished signals go out.
    OnDestroy();
    QDialog::done(result);
}

void CFindDlg::OnDestroy()
{
    // Stores once per dialog object, however often done is called.
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    // Stores the text as it stands in the field, even if the search was refused or cancelled.
    CViewerProfile::WriteString(SECTION, QStringLiteral("last target"), m_pName->text());
    // A group without a checked radio leaves its entry as it was.
    for (int i = 0; i < 3; ++i) {
        if (m_pRadios[i]->isChecked())
            CViewerProfile::WriteInt(SECTION, QStringLiteral("type"), i);
        if (m_pRadios[3 + i]->isChecked())
            CViewerProfile::WriteInt(SECTION, QStringLiteral("target"), i);
    }
    m_pMatch->Store(SECTION);
}
