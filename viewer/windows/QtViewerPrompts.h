#pragma once
// The real prompts: QMessageBox, QApplication::beep and QFileDialog.

#include "ViewerPrompts.h"

class CQtViewerPrompts : public IViewerPrompts {
public:
    void MessageBox(QWidget* owner, const QString& caption, const QString& text, Icon icon) override;
    void Beep(BeepKind kind) override;
    bool PickOpenFile(QWidget* owner, QString& path) override;
    bool PickSaveFile(QWidget* owner, QString& path) override;
};
