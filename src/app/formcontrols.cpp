/*
 * Builds a captioned, named push button that Enter in a dialog does not trigger.
 */
#include "app/formcontrols.h"

QPushButton* Form::button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    b->setAutoDefault(false);
    return b;
}
