// The window shown with one camera, its panel and the number typed beside each slider: the
// fixture of the tests of the window's comforts, its profiles and its camera names.
#pragma once

#include <gtest/gtest.h>

#include <QSpinBox>
#include <QString>
#include <QTest>

#include "app/kamvio_dlg.h"
#include "panel/dlg_cam_control.h"
#include "tests/test_support.h"

namespace kamvio::test {

class ComfortTest : public OneCameraTest {
protected:
    void StartShown(CKamvioDlg::Options options = WithoutReadBack()) {
        StartWithCamera(true, options);
    }
    CDlgCamControl* Panel() const { return dlg->CamControl(); }
    QSpinBox* Box(int id) const {
        return Panel()->findChild<QSpinBox*>(Slider(id)->objectName() + "Value");
    }
    // Types `text` into the number beside slider `id`, replacing what it shows.
    void Type(int id, const QString& text) {
        QSpinBox* box = Box(id);
        box->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return box->hasFocus(); }));
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

}  // namespace kamvio::test
