#pragma once
// "View As Text" and "View As Binary": the current file in a text or
// hexadecimal viewer that takes the preview area's place until the preview
// shows something else (CloseSpecialView).

#include "common/CommandHost.h"

#include <QPointer>

namespace corvina {

class TFileViewer;

class TextViewCommand : public HostedCommand {
public:
    using HostedCommand::HostedCommand;
    ~TextViewCommand() override;

    void ViewAsTextClick();
    void ViewAsBinaryClick();
    void CloseSpecialView();

private:
    void show(bool binary);

    QPointer<TFileViewer> m_viewer;
};

} // namespace corvina
