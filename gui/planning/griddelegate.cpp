/*
 * A line-edit delegate that writes the editor's text to the model on every edit by the user, not
 * only when editing ends. setEditorData leaves matching text alone, so the model's echo of that
 * write keeps the cursor in place; setText does not emit textEdited, so no loop arises.
 */
#include "gui/planning/griddelegate.h"

#include <QLineEdit>

QWidget* LiveEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    const QPersistentModelIndex where(index);
    connect(edit, &QLineEdit::textEdited, this, [this, edit, where](const QString&) {
        // The persistent index turns invalid if its row goes away during editing; the write is
        // then skipped.
        if (!where.isValid()) return;
        setModelData(edit, const_cast<QAbstractItemModel*>(where.model()), where);
    });
    return edit;
}

void LiveEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* edit = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // Same text: keep the cursor where the user is typing.
    if (edit->text() != text) edit->setText(text);
}

void LiveEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}
