// Shared helpers of the app tests (fixtures, doubles, QML harness) live beside this file.
