/*
 * Makes one check box for each matching option and moves their state to and from a CMatchOptions
 * and the profile. Box i belongs to entry i of MatchOptionList(), so the list must keep its size
 * and order while the boxes live.
 */
#include "MatchOptionBoxes.h"

#include "ViewerProfile.h"

#include <QCheckBox>

CMatchOptionBoxes::CMatchOptionBoxes(QWidget* parent, int firstId)
{
    const auto options = MatchOptionList();
    QCheckBox* romaji = nullptr;
    QCheckBox* regex = nullptr;
    for (size_t i = 0; i < options.size(); ++i) {
        auto* box = new QCheckBox(QString::fromStdU16String(options[i].m_label), parent);
        box->setObjectName(QString::number(firstId + int(i)));
        m_boxes.push_back(box);
        if (options[i].m_pMember == &CMatchOptions::m_bRomaji)
            romaji = box;
        if (options[i].m_pMember == &CMatchOptions::m_bRegex)
            regex = box;
    }
    // The exclusion needs both boxes; a list without one of them leaves the boxes independent.
    if (!romaji || !regex)
        return;
    // Clearing the other box emits toggled(false), which both handlers ignore, so the pair cannot
    // loop, and both may be off.
    QObject::connect(romaji, &QCheckBox::toggled, regex, [regex](bool on) {
        if (on)
            regex->setChecked(false);
    });
    QObject::connect(regex, &QCheckBox::toggled, romaji, [romaji](bool on) {
        if (on)
            romaji->setChecked(false);
    });
}

CMatchOptions CMatchOptionBoxes::Options() const
{
    CMatchOptions options;
    const auto list = MatchOptionList();
    for (size_t i = 0; i < list.size(); ++i)
        options.*list[i].m_pMember = m_boxes[i]->isChecked();
    return options;
}

void CMatchOptionBoxes::Load(const QString& section) const
{
    const auto list = MatchOptionList();
    // If both romaji and regex are stored as 1, the later one in the list wins, because checking
    // it clears the other.
    for (size_t i = 0; i < list.size(); ++i)
        m_boxes[i]->setChecked(CViewerProfile::GetInt(section, QString::fromLatin1(list[i].m_profileKey), 0) != 0);
}

void CMatchOptionBoxes::Store(const QString& section) const
{
    const auto list = MatchOptionList();
    for (size_t i = 0; i < list.size(); ++i)
        CViewerProfile::WriteInt(section, QString::fromLatin1(list[i].m_profileKey), m_boxes[i]->isChecked() ? 1 : 0);
}
