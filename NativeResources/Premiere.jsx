// ZAV Library: places one sound at the playhead of the open Premiere Pro sequence and writes what
// happened to a result file. The sender fills the markers; a batch repeats this block once per sound.
(function () {
    var out = "###OUT###";
    var soundPath = "###PATH###";
    var update = /*###UPDATE###*/false;
    var keepAs = /*###KEEP###*/false;
    var edit = /*###EDIT###*/null;
    var at = /*###AT###*/null;
    var undoOpen = false;
    var result = {ok: false};

    function quoted(text) {
        var s = String(text), r = "\"";
        for (var i = 0; i < s.length; i++) {
            var c = s.charAt(i), code = s.charCodeAt(i);
            if (c === "\"" || c === "\\") { r += "\\" + c; }
            else if (code < 32 || code === 0x2028 || code === 0x2029) { r += "\\u" + ("000" + code.toString(16)).slice(-4); }
            else { r += c; }
        }
        return r + "\"";
    }

    function write(object) {
        var keys = ["ok", "updated", "hitAt", "fps", "matched", "comp", "error", "late", "unsupported"];
        var parts = [];
        for (var i = 0; i < keys.length; i++) {
            var value = object[keys[i]];
            if (value === undefined || value === null) { continue; }
            var text = typeof value === "string" ? quoted(value) : (typeof value === "number" ? (isFinite(value) ? String(value) : "0") : (value ? "true" : "false"));
            parts.push(quoted(keys[i]) + ": " + text);
        }
        var file = new File(out);
        file.encoding = "UTF-8";
        if (file.open("w")) { file.write("{" + parts.join(", ") + "}"); file.close(); }
    }

    function findItem(root, path) {
        for (var i = 0; i < root.children.numItems; i++) {
            var child = root.children[i];
            if (child.type === ProjectItemType.BIN) {
                var inner = findItem(child, path);
                if (inner) { return inner; }
            } else if (child.getMediaPath && child.getMediaPath() === path) {
                return child;
            }
        }
        return null;
    }

    // Premiere Pro keeps no undo groups for scripts; these stand in so the block reads as After Effects'.
    if (typeof app.beginUndoGroup !== "function") {
        app.beginUndoGroup = function () {};
        app.endUndoGroup = function () {};
    }

    try {
        app.beginUndoGroup("ZAV Spot");
        undoOpen = true;
        var sequence = app.project.activeSequence;
        if (!sequence) {
            result.error = "Open a sequence in Premiere Pro, then send again";
        } else if (at || edit || update) {
            result.unsupported = true;
            result.error = "Premiere Pro takes the sound as it is, at the playhead";
        } else {
            var item = findItem(app.project.rootItem, soundPath);
            if (!item) {
                app.project.importFiles([soundPath], true, app.project.rootItem, false);
                item = findItem(app.project.rootItem, soundPath);
            }
            if (!item) {
                result.error = "Premiere Pro could not import the sound";
            } else {
                if (keepAs !== false) { item.name = keepAs; }
                var position = sequence.getPlayerPosition();
                var track = sequence.audioTracks[0];
                track.overwriteClip(item, position.seconds);
                result.ok = true;
                result.comp = sequence.name;
                result.hitAt = position.seconds;
                result.fps = 1 / sequence.getSettings().videoFrameRate.seconds;
            }
        }
    } catch (e) {
        result.ok = false;
        result.error = "Premiere Pro could not place the sound: " + e.toString();
    }
    if (undoOpen) { app.endUndoGroup(); }
    write(result);
})();
