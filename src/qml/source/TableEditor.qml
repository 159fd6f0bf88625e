// The curve-table scene: 128 columns with one block each at the height of their value, a
// cross-hair and a coordinate box that follow the pointer. The window pushes the values in
// and decides whether the curve may be drawn on; presses and drags are reported to it.
import QtQuick 2.5
import QtQml 2.1

Item {
    id: root
    width: 540
    height: 540
    visible: true

    Rectangle {
        id: mainwindow
        objectName: "mainwindow"
        property int editable: 0
        x: 0
        y: 0
        width: 540
        height: 540
        color: Qt.rgba(0.2, 0.2, 0.2, 1)
    }

    MouseArea {
        id: mousearea
        objectName: "mousearea"
        anchors.fill: parent
        hoverEnabled: true
        propagateComposedEvents: true

        // The cross-hair snaps to the blocks and never leaves the frame.
        function follow(mx, my) {
            var u = tableFrame.unitSize
            var sy = Math.floor(my / u) * u
            if (sy < tableFrame.height + tableFrame.y && sy >= tableFrame.y)
                yLoc.y = sy - tableFrame.y
            var sx = Math.floor(mx / u) * u
            if (sx < tableFrame.width + tableFrame.x && sx >= tableFrame.x)
                xLoc.x = sx - tableFrame.x - u / 2
            if ((mx / u) * u < tableFrame.width / 2)
                coordinateBox.x = Math.floor(mx / u) * u + 2 * u
            else
                coordinateBox.x = Math.floor(mx / u) * u - coordinateBox.width - tableFrame.x - 2 * u
            if ((my / u) * u < tableFrame.height / 2)
                coordinateBox.y = Math.floor(my / u) * u + 2 * u
            else
                coordinateBox.y = Math.floor(my / u) * u - coordinateBox.height - u - tableFrame.y
        }

        function report() {
            TableInterface.slotMouseClicked(Math.floor(xLoc.x / 4), 127 - Math.floor(yLoc.y / 4))
        }

        onPressed: {
            follow(mouse.x, mouse.y)
            report()
        }
        onPositionChanged: {
            follow(mouse.x, mouse.y)
            if (pressed)
                report()
        }
        onReleased: TableInterface.slotSendTablesToBoard()
        // A stroke that loses the mouse (the window closed while drawing) ends as a release does.
        onCanceled: TableInterface.slotSendTablesToBoard()
    }

    Rectangle {
        id: tableFrame
        objectName: "tableFrame"
        property int unitSize: 4
        x: 14
        y: 14
        width: 512
        height: 514
        color: Qt.rgba(0.3, 0.3, 0.3, 1)

        Rectangle {
            x: 0
            y: 0
            width: 512
            height: 2
            color: Qt.rgba(0.2, 0.2, 0.2, 1)
        }

        Repeater {
            id: repeater
            objectName: "repeater"
            model: 128

            Rectangle {
                id: column
                objectName: "column"
                property int colVal: 0
                property color blockColor: Qt.rgba(0, 0, 0, 0.5)
                x: index * tableFrame.unitSize
                y: 0
                width: tableFrame.unitSize
                height: tableFrame.height
                color: Qt.rgba(0, 0, 0, 0)

                Rectangle {
                    id: block
                    objectName: "block"
                    x: 0
                    y: (127 - column.colVal) * tableFrame.unitSize
                    width: tableFrame.unitSize
                    height: tableFrame.unitSize
                    color: column.blockColor
                    border.width: 0
                    border.color: column.blockColor
                }
            }
        }

        Rectangle {
            id: yLoc
            objectName: "yLoc"
            x: 0
            y: 0
            width: tableFrame.width
            height: tableFrame.unitSize
            color: Qt.rgba(0.8, 0.8, 0.8, mainwindow.editable * 0.2)
        }

        Rectangle {
            id: xLoc
            objectName: "xLoc"
            x: 0
            y: 2
            width: tableFrame.unitSize
            height: tableFrame.height - 2
            color: Qt.rgba(0.8, 0.8, 0.8, mainwindow.editable * 0.2)
        }

        Rectangle {
            id: coordinateBox
            objectName: "coordinateBox"
            width: Q_OS === "WIN" ? 70 : 50
            height: Q_OS === "WIN" ? 22 : 15
            color: xLoc.x >= 0 && xLoc.x <= tableFrame.width && yLoc.y >= 0 && yLoc.y <= tableFrame.height
                   ? Qt.rgba(1, 1, 1, mainwindow.editable * 0.5) : Qt.rgba(1, 0, 0, mainwindow.editable * 0.5)

            Text {
                id: coordinateText
                objectName: "coordinateText"
                x: 2
                y: 2
                font.pointSize: 12
                color: Qt.rgba(0, 0, 0, mainwindow.editable * 0.5)
                text: Math.floor(xLoc.x / 4) + ", " + (127 - Math.floor(yLoc.y / 4))
            }
        }
    }

    Connections {
        target: TableInterface
        function onSignalUpdateCol(col, val) {
            var item = repeater.itemAt(col)
            if (item)
                item.colVal = val
        }
        function onSignalSetTableColorWriteEnabled(flag) {
            mainwindow.editable = flag ? 1 : 0
            for (var i = 0; i < repeater.count; ++i)
                repeater.itemAt(i).blockColor = flag ? Qt.rgba(0, 1, 0, 0.5) : Qt.rgba(1, 0, 0, 0.5)
        }
    }
}
