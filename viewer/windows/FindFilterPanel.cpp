/*
 * Lays out the extra search conditions and turns them into a filter. It does not interpret sizes,
 * dates or extensions itself: FilterText writes the controls as the same words the command line
 * takes, and Parse hands them to BuildSearchFilter. A control left blank, unchecked or in its
 * middle state adds no word, so an untouched panel gives an empty text. The date fields follow
 * their check boxes through signals, and a date counts only while its box is checked.
 */
#include "FindFilterPanel.h"

#include "DialogUnits.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// One attribute box; x and w are in dialog units, and the row's height and vertical place are the
// same for all of them.
struct CAttributeBox {
    const char16_t* m_text;
    const char16_t* m_word;  // as --attr names it
    int x, w;
};
// The index ties three things together: the box in m_pAttributes, its id IDC_ATTR_HIDDEN + i, and
// the word FilterText writes. Reordering entries changes which id means which attribute.
constexpr CAttributeBox ATTRIBUTES[CFindFilterPanel::ATTRIBUTE_COUNT] = {
    {u"隠し", u"hidden", 45, 30},
    {u"読み取り専用", u"readonly", 77, 58},
    {u"システム", u"system", 137, 40},
    {u"アーカイブ", u"archive", 179, 50},
};

const QString SIZE_TIP = QStringLiteral(
    "大きさを整数で指定します (例: 100M, 700MB)。単位 k, M, G, T は 1024 倍ずつ、"
    "kB, MB, GB, TB は 1000 倍ずつ、単位なしはバイトです。\n境界の値ちょうどのファイルは含みません。"
    "サイズを指定するとフォルダはヒットしません。");
const QString DATE_TIP = QStringLiteral(
    "更新日時 (表示と同じ現地時刻) で絞り込みます。「以降」はその日の 0:00 以降、"
    "「より前」はその日の 0:00 より前に更新されたものです。");
const QString ATTRIBUTE_TIP = QStringLiteral(
    "■: 問わない / ✓: この属性があるもの / 空欄: この属性がないもの\n"
    "カタログに記録された属性で判定します。");
const QString EXTENSION_TIP = QStringLiteral(
    "カンマで区切って指定します (例: mp4,mkv)。大文字と小文字は区別しません。"
    "拡張子を指定するとフォルダはヒットしません。");

// Grows the place by 2 pixels above and below, so the text has more height while its middle stays
// put. The parent owns the label.
QLabel* Label(const QString& text, const QRect& place, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place.adjusted(0, -2, 0, 2));
    return label;
}

// Makes a date field that is usable only while the box "on" is checked. The box must exist
// already, as it is connected here.
QDateEdit* DateField(int id, const QRect& place, QCheckBox* on, QWidget* parent)
{
    auto* date = new QDateEdit(QDate::currentDate(), parent);
    date->setObjectName(QString::number(id));
    date->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    date->setCalendarPopup(true);
    date->setMinimumDate(QDate(1601, 1, 1));
    date->setGeometry(place);
    // The signal comes only when the check changes, so the starting state must be set by hand to
    // match the unchecked box.
    date->setEnabled(false);
    date->setToolTip(DATE_TIP);
    QObject::connect(on, &QCheckBox::toggled, date, &QWidget::setEnabled);
    return date;
}
}  // namespace

CFindFilterPanel::CFindFilterPanel(const CDialogUnits& du, int top, QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(IDC_FILTER_PANEL));
    // The panel spans the dialog's width and starts at top; the controls in it are placed from the
    // panel's own corner, so their rows do not depend on top.
    setGeometry(du.Rect(0, top, 243, HEIGHT));
    auto* frame = new QGroupBox(QStringLiteral("詳細条件"), this);
    frame->setGeometry(du.Rect(7, 0, 229, 86));

    Label(QStringLiteral("サイズ"), du.Rect(13, 14, 30, 8), this);
    m_pSizeMore = new QLineEdit(this);
    m_pSizeMore->setGeometry(du.Rect(45, 11, 40, 13));
    Label(QStringLiteral("より大きい"), du.Rect(88, 14, 38, 8), this);
    m_pSizeLess = new QLineEdit(this);
    m_pSizeLess->setGeometry(du.Rect(130, 11, 40, 13));
    Label(QStringLiteral("より小さい"), du.Rect(173, 14, 40, 8), this);
    m_pSizeMore->setObjectName(QString::number(IDC_SIZE_MORE));
    m_pSizeLess->setObjectName(QString::number(IDC_SIZE_LESS));
    for (QLineEdit* size : {m_pSizeMore, m_pSizeLess}) {
        size->setPlaceholderText(QStringLiteral("例: 100M"));
        size->setToolTip(SIZE_TIP);
    }

    Label(QStringLiteral("更新日"), du.Rect(13, 32, 30, 8), this);
    m_pNewerOn = new QCheckBox(this);
    m_pNewerOn->setObjectName(QString::number(IDC_NEWER_ON));
    m_pNewerOn->setGeometry(du.Rect(45, 30, 10, 10));
    m_pNewer = DateField(IDC_NEWER, du.Rect(56, 29, 56, 13), m_pNewerOn, this);
    Label(QStringLiteral("以降"), du.Rect(114, 32, 20, 8), this);
    m_pOlderOn = new QCheckBox(this);
    m_pOlderOn->setObjectName(QString::number(IDC_OLDER_ON));
    m_pOlderOn->setGeometry(du.Rect(139, 30, 10, 10));
    m_pOlder = DateField(IDC_OLDER, du.Rect(150, 29, 56, 13), m_pOlderOn, this);
    Label(QStringLiteral("より前"), du.Rect(208, 32, 26, 8), this);
    m_pNewerOn->setToolTip(DATE_TIP);
    m_pOlderOn->setToolTip(DATE_TIP);

    Label(QStringLiteral("属性"), du.Rect(13, 50, 30, 8), this);
    for (int i = 0; i < ATTRIBUTE_COUNT; ++i) {
        const CAttributeBox& a = ATTRIBUTES[i];
        m_pAttributes[i] = new QCheckBox(QString::fromStdU16String(a.m_text), this);
        m_pAttributes[i]->setObjectName(QString::number(IDC_ATTR_HIDDEN + i));
        // Three states are needed because unchecked is a condition of its own: it asks for files
        // without the attribute. The middle state is the one that asks nothing.
        m_pAttributes[i]->setTristate(true);
        m_pAttributes[i]->setCheckState(Qt::PartiallyChecked);  // either: no condition
        m_pAttributes[i]->setGeometry(du.Rect(a.x, 48, a.w, 10).adjusted(0, -2, 12, 2));
        m_pAttributes[i]->setToolTip(ATTRIBUTE_TIP);
    }

    Label(QStringLiteral("拡張子"), du.Rect(13, 68, 30, 8), this);
    m_pExtensions = new QLineEdit(this);
    m_pExtensions->setObjectName(QString::number(IDC_EXTENSIONS));
    m_pExtensions->setGeometry(du.Rect(45, 65, 120, 13));
    m_pExtensions->setPlaceholderText(QStringLiteral("例: mp4,mkv"));
    m_pExtensions->setToolTip(EXTENSION_TIP);
}

// Reads the controls without changing or checking them. For sizes, 100M in the first field and
// 700MB in the second give "+100M" and "-700MB", that is, larger than the one and smaller than the
// other.
CSearchFilterText CFindFilterPanel::FilterText() const
{
    CSearchFilterText text;
    // The same words as --size +A --size -B: the parser reads both.
    if (const QString more = m_pSizeMore->text(); !more.trimmed().isEmpty())
        text.m_sizes.push_back(u"+" + more.toStdU16String());
    // Trimming serves only the test for blank; the text goes on as typed, and judging it is left
    // to the parser.
    if (const QString less = m_pSizeLess->text(); !less.trimmed().isEmpty())
        text.m_sizes.push_back(u"-" + less.toStdU16String());
    // The field shows dates with slashes, but the filter text is written with hyphens, as in
    // 2020-01-31.
    const QString format = QStringLiteral("yyyy-MM-dd");
    if (m_pNewerOn->isChecked())
        text.m_newer.push_back(m_pNewer->date().toString(format).toStdU16String());
    if (m_pOlderOn->isChecked())
        text.m_older.push_back(m_pOlder->date().toString(format).toStdU16String());
    // Collects all attributes in one comma-separated word, a minus standing before each that must
    // be absent. Hidden checked, read-only unchecked and the others in the middle give
    // "hidden,-readonly".
    std::u16string attributes;
    for (int i = 0; i < ATTRIBUTE_COUNT; ++i) {
        const Qt::CheckState state = m_pAttributes[i]->checkState();
        if (state == Qt::PartiallyChecked)
            continue;
        if (!attributes.empty())
            attributes += u',';
        if (state == Qt::Unchecked)
            attributes += u'-';
        attributes += ATTRIBUTES[i].m_word;
    }
    // With every box in the middle nothing is added, so the parser is not handed an empty
    // attribute word.
    if (!attributes.empty())
        text.m_attributes.push_back(attributes);
    if (const QString extensions = m_pExtensions->text(); !extensions.trimmed().isEmpty())
        text.m_extensions.push_back(extensions.toStdU16String());
    return text;
}

// Returns errors in the result instead of showing them; the caller checks Ok and makes the
// message.
CFilterParse CFindFilterPanel::Parse() const
{
    CFilterParse parse = BuildSearchFilter(FilterText());
    // FilterText put a sign before the size, so it is taken off the value in error and the message
    // quotes what the user typed: "+10x" becomes "10x". An empty value has nothing to take off,
    // and the other fields are left alone.
    if (parse.m_errorField == FilterField::size && !parse.m_strErrorValue.empty())
        parse.m_strErrorValue.erase(0, 1);
    return parse;
}
