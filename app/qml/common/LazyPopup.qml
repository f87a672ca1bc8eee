import QtQuick

// A presentation of the home screen made from its own file the first time it is needed and kept
// from then on: start-up pays neither for building it nor for loading the screens and imports
// behind it. The popup is made under `host`, with `home` and a binding to `animated`.
QtObject {
    id: lazy

    // The popup's file: a full URL, as Qt.resolvedUrl gives it in the file that declares this
    // object (a relative one would be read against this file's folder).
    property url source
    property Item host: null
    property var home: null
    property bool animated: true
    // The popup once made, else null.
    property var popup: null

    // The popup, made now when it is not yet; null (and a warning) when its file does not load.
    function ensure() {
        if (popup) return popup
        const component = Qt.createComponent(source)
        if (component.status !== Component.Ready) {
            console.warn(component.errorString())
            return null
        }
        const made = component.createObject(host, {home: home, animated: animated})
        made.animated = Qt.binding(() => lazy.animated)
        popup = made
        return popup
    }
}
