// Names, titles and labels come from the store, files, shares, the place server and the clipboard;
// a text element left at its automatic format reads markup in them (and fetches any image it
// names). Every text element of the app's and the share window's QML either shows a literal the
// app wrote or draws plain text: this test reads every QML source and fails on any other.
#include "support/print_qstring.h"

#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <private/qqmljsast_p.h>
#include <private/qqmljsastvisitor_p.h>
#include <private/qqmljsengine_p.h>
#include <private/qqmljslexer_p.h>
#include <private/qqmljsparser_p.h>

namespace {

using namespace QQmlJS;

// Items that draw their `text` with a format of their own.
const QSet<QString> formattedTextTypes{"Text", "Label", "TextEdit", "TextArea"};
// Controls whose style draws `text` through a label left at the automatic format, unless the
// control brings its own contentItem.
const QSet<QString> styledTextControls{
    "Button",      "CheckBox",    "CheckDelegate", "DelayButton",   "ItemDelegate", "MenuBarItem",
    "MenuItem",    "RadioButton", "RadioDelegate", "RoundButton",   "SwipeDelegate", "Switch",
    "SwitchDelegate", "TabButton", "ToolButton",   "ToolTip"};

QString lastName(const AST::UiQualifiedId* id) {
    QString name;
    for (; id; id = id->next) name = id->name.toString();
    return name;
}

QString fullName(const AST::UiQualifiedId* id) {
    QStringList parts;
    for (; id; id = id->next) parts << id->name.toString();
    return parts.join(u'.');
}

AST::ExpressionNode* expressionOf(AST::Statement* statement) {
    auto* expression = AST::cast<AST::ExpressionStatement*>(statement);
    return expression ? expression->expression : nullptr;
}

// A text the app wrote itself: string literals, translated literals, literals joined with "+",
// and a choice between such texts.
bool isLiteralText(AST::ExpressionNode* node) {
    if (!node) return false;
    if (auto* nested = AST::cast<AST::NestedExpression*>(node)) return isLiteralText(nested->expression);
    if (AST::cast<AST::StringLiteral*>(node) || AST::cast<AST::NumericLiteral*>(node)) return true;
    if (auto* tpl = AST::cast<AST::TemplateLiteral*>(node)) {
        for (; tpl; tpl = tpl->next)
            if (tpl->expression) return false;
        return true;
    }
    if (auto* choice = AST::cast<AST::ConditionalExpression*>(node))
        return isLiteralText(choice->ok) && isLiteralText(choice->ko);
    if (auto* binary = AST::cast<AST::BinaryExpression*>(node))
        return binary->op == QSOperator::Add && isLiteralText(binary->left) && isLiteralText(binary->right);
    if (auto* call = AST::cast<AST::CallExpression*>(node)) {
        auto* callee = AST::cast<AST::IdentifierExpression*>(call->base);
        static const QSet<QString> translators{"qsTr", "qsTranslate", "qsTrId", "QT_TR_NOOP", "QT_TRANSLATE_NOOP"};
        if (!callee || !translators.contains(callee->name.toString()) || !call->arguments) return false;
        for (AST::ArgumentList* argument = call->arguments; argument; argument = argument->next)
            if (!AST::cast<AST::StringLiteral*>(argument->expression)) return false;
        return true;
    }
    return false;
}

bool isPlainFormat(AST::ExpressionNode* node) {
    auto* member = AST::cast<AST::FieldMemberExpression*>(node);
    if (!member || member->name != u"PlainText") return false;
    auto* owner = AST::cast<AST::IdentifierExpression*>(member->base);
    return owner && QSet<QString>{"Text", "TextEdit", "Label", "TextArea"}.contains(owner->name.toString());
}

// One object of a QML file: its type and what its body binds.
struct ObjectBindings {
    AST::ExpressionNode* text = nullptr;
    bool bindsText = false;
    AST::ExpressionNode* textFormat = nullptr;
    bool bindsTextFormat = false;
    bool bindsContentItem = false;
    AST::ExpressionNode* toolTipText = nullptr;
    bool bindsToolTipText = false;
};

ObjectBindings bindingsOf(AST::UiObjectInitializer* initializer) {
    ObjectBindings found;
    if (!initializer) return found;
    for (AST::UiObjectMemberList* list = initializer->members; list; list = list->next) {
        if (auto* script = AST::cast<AST::UiScriptBinding*>(list->member)) {
            const QString name = fullName(script->qualifiedId);
            if (name == u"text") {
                found.bindsText = true;
                found.text = expressionOf(script->statement);
            } else if (name == u"textFormat") {
                found.bindsTextFormat = true;
                found.textFormat = expressionOf(script->statement);
            } else if (name == u"contentItem") {
                found.bindsContentItem = true;
            } else if (name == u"ToolTip.text") {
                found.bindsToolTipText = true;
                found.toolTipText = expressionOf(script->statement);
            }
        } else if (auto* object = AST::cast<AST::UiObjectBinding*>(list->member)) {
            if (!object->hasOnToken && fullName(object->qualifiedId) == u"contentItem") found.bindsContentItem = true;
        } else if (auto* property = AST::cast<AST::UiPublicMember*>(list->member)) {
            // `property alias text: ...` or a declared text with its value: the value is the text.
            if (property->name == u"text") {
                found.bindsText = true;
                found.text = property->statement ? expressionOf(property->statement) : nullptr;
            }
        }
    }
    return found;
}

// Walks every object of one file and lists the ones that could draw outside text as markup.
class PlainTextCheck : public AST::Visitor {
public:
    explicit PlainTextCheck(QString file) : file_(std::move(file)) {}

    QStringList offenders;

    bool visit(AST::UiObjectDefinition* node) override {
        check(node->qualifiedTypeNameId, node->initializer);
        return true;
    }
    bool visit(AST::UiObjectBinding* node) override {
        check(node->qualifiedTypeNameId, node->initializer);
        return true;
    }
    void throwRecursionDepthError() override { offenders << file_ + ": too deeply nested to check"; }

private:
    void check(AST::UiQualifiedId* type, AST::UiObjectInitializer* initializer) {
        const QString typeName = lastName(type);
        const ObjectBindings b = bindingsOf(initializer);
        const bool literal = b.bindsText && isLiteralText(b.text);
        const auto report = [&](const QString& why) {
            offenders << QStringLiteral("%1:%2 %3: %4").arg(file_).arg(type->identifierToken.startLine).arg(typeName, why);
        };
        if (formattedTextTypes.contains(typeName)) {
            if (!literal && !isPlainFormat(b.textFormat))
                report(QStringLiteral("text that is not a literal needs textFormat: Text.PlainText"));
        } else if (b.bindsTextFormat && !isPlainFormat(b.textFormat) && !literal) {
            // A text type of our own told to read markup.
            report(QStringLiteral("text that is not a literal may only be drawn as plain text"));
        }
        if (styledTextControls.contains(typeName) && b.bindsText && !literal && !b.bindsContentItem)
            report(QStringLiteral("the style's label reads markup; give a plain contentItem"));
        if (b.bindsToolTipText && !isLiteralText(b.toolTipText))
            report(QStringLiteral("ToolTip.text reads markup; use a literal"));
    }

    QString file_;
};

// The offenders of one QML source; a source that does not parse is one.
QStringList checkSource(const QString& file, const QString& code) {
    Engine engine;
    Lexer lexer(&engine);
    lexer.setCode(code, 1, true);
    Parser parser(&engine);
    if (!parser.parse() || !parser.ast()) return {file + ": does not parse"};
    PlainTextCheck check(file);
    parser.ast()->accept(&check);
    return check.offenders;
}

QStringList qmlSources() {
    QStringList files;
    for (const char* folder : {QUILLET_APP_QML_DIR, QUILLET_SHARE_QML_DIR}) {
        QDirIterator it(QString::fromUtf8(folder), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
    }
    files.sort();
    return files;
}

QString withImports(const QString& body) {
    return QStringLiteral("import QtQuick\nimport QtQuick.Controls\n") + body;
}

} // namespace

TEST(PlainTextSources, CheckKnowsWhatDrawsOutsideTextAsMarkup) {
    struct Case {
        const char* qml;
        bool offends;
    };
    const std::vector<Case> cases{
        {"Item { Text { text: model.title } }", true},
        {"Item { Text { text: model.title; textFormat: Text.PlainText } }", false},
        {"Item { Text { text: model.title; textFormat: Text.StyledText } }", true},
        {"Item { Text { text: model.title; textFormat: Text.AutoText } }", true},
        {"Item { Label { text: person.name } }", true},
        {"Item { TextEdit { text: body; textFormat: TextEdit.PlainText } }", false},
        {"Item { TextArea { text: body } }", true},
        {"Item { Text { text: \"Current Location\" } }", false},
        {"Item { Text { text: qsTr(\"Cancel\") } }", false},
        {"Item { Text { text: qsTr(title) } }", true},
        {"Item { Text { text: busy ? \"Saving…\" : \"Save\" } }", false},
        {"Item { Text { text: \"Save \" + query } }", true},
        {"Item { Text { text: \"Results (%1)\".arg(count) } }", true},
        {"Item { Text { id: bare } }", true},
        {"Item { property Component c: Component { Text { text: modelData } } }", true},
        {"Item { AbstractButton { contentItem: Text { text: parent.text } } }", true},
        // A kit type of our own is checked where it draws; a use of it only must not ask for markup.
        {"Item { MenuLabel { title: goal.name } }", false},
        {"Item { MenuLabel { text: goal.name; textFormat: Text.RichText } }", true},
        {"Item { Button { text: \"Quit\" } }", false},
        {"Item { Button { text: person.name } }", true},
        {"Item { MenuItem { text: person.name; contentItem: Text { text: parent.text; textFormat: Text.PlainText } } }",
         false},
        {"Item { Rectangle { ToolTip.text: person.name } }", true},
        {"Item { TextField { text: person.name } }", false},
    };
    for (const Case& c : cases) {
        const QStringList offenders = checkSource(QStringLiteral("case.qml"), withImports(QString::fromUtf8(c.qml)));
        EXPECT_EQ(!offenders.isEmpty(), c.offends) << c.qml << "\n" << offenders.join(u'\n').toStdString();
    }
}

TEST(PlainTextSources, EveryTextOfTheAppAndTheShareWindowIsLiteralOrPlain) {
    const QStringList files = qmlSources();
    // The folders are found: the app alone has dozens of screens.
    ASSERT_GT(files.size(), 50);
    QStringList offenders;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        offenders << checkSource(path, QString::fromUtf8(file.readAll()));
    }
    EXPECT_TRUE(offenders.isEmpty()) << offenders.size() << " text elements:\n"
                                     << offenders.join(u'\n').toStdString();
}
