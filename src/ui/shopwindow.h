#pragma once
#include <QDialog>

// A function window of the shop. Its showing steps (formShow) run every time
// the program shows it, not when the desktop merely uncovers it again.
//
// Every showing places it centred over the main window, below the main
// window's menu and tool bars and within the screen. The first showing also
// sizes it: to the size the user last gave it by hand (kept in the shop
// folder's tessella.ini, section [windows]), or else large enough that its
// lists show their columns whole and a good number of rows. A window of
// fixed size keeps its size.
class ShopWindow : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    // Where a window over `near` may lie: the screen of `near` (else the
    // primary one) without the part above the main window's client area.
    static QRect placeArea(const QWidget* near);

protected:
    virtual void formShow() {}
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool fixedSize() const { return minimumSize() == maximumSize(); }
    void growToContents(const QRect& area);
    void place(const QRect& area);

    bool m_sized = false;
    bool m_userSized = false; // the window system resized it while shown: the user did
};
