// ZAV Library: places one sound into the open After Effects comp and writes what happened to a result
// file. The sender fills the markers; a batch repeats this block once per sound inside one undo step.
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

    function findComp() {
        var items = app.project.items;
        if (at && at.compId !== null) {
            for (var i = 1; i <= items.length; i++) {
                if (items[i] instanceof CompItem && items[i].id === at.compId) { return {comp: items[i], matched: true}; }
            }
        }
        if (at && at.comp !== null) {
            for (var j = 1; j <= items.length; j++) {
                if (items[j] instanceof CompItem && items[j].name === at.comp) { return {comp: items[j], matched: true}; }
            }
        }
        var active = app.project.activeItem;
        return active instanceof CompItem ? {comp: active, matched: false} : null;
    }

    function findFootage(file) {
        var items = app.project.items;
        for (var i = 1; i <= items.length; i++) {
            var item = items[i];
            if (item instanceof FootageItem && item.file && item.file.fsName === file.fsName) { return item; }
        }
        return null;
    }

    function findLayer(comp, footage) {
        for (var i = 1; i <= comp.numLayers; i++) {
            if (comp.layer(i).source === footage) { return comp.layer(i); }
        }
        return null;
    }

    function applyEdit(layer) {
        if (!edit) { return; }
        var speed = edit.speed > 0 ? edit.speed : 1;
        layer.stretch = (edit.reverse ? -100 : 100) / speed;
        var levels = layer.property("ADBE Audio Group").property("ADBE Audio Levels");
        levels.setValue([edit.gain, edit.gain]);
        var length = ((edit.end === null ? layer.source.duration : edit.end) - edit.start) / speed;
        layer.inPoint = layer.startTime + edit.start / speed;
        layer.outPoint = layer.inPoint + length;
        if (edit.fade > 0 && length > 2 * edit.fade) {
            levels.setValueAtTime(layer.inPoint, [-48, -48]);
            levels.setValueAtTime(layer.inPoint + edit.fade, [edit.gain, edit.gain]);
            levels.setValueAtTime(layer.outPoint - edit.fade, [edit.gain, edit.gain]);
            levels.setValueAtTime(layer.outPoint, [-48, -48]);
        }
    }

    try {
        app.beginUndoGroup("ZAV Spot");
        undoOpen = true;
        var found = findComp();
        if (!found) {
            result.error = "Open a composition in After Effects, then send again";
        } else {
            var comp = found.comp;
            var file = new File(soundPath);
            var footage = findFootage(file) || app.project.importFile(new ImportOptions(file));
            if (keepAs !== false) { footage.name = keepAs; }
            var layer = update ? findLayer(comp, footage) : null;
            result.updated = layer !== null;
            if (layer === null) { layer = comp.layers.add(footage); }
            var lead = at ? at.lead : 0;
            var wanted = (at ? at.time + (at.offset || 0) : comp.time) - lead;
            if (!result.updated || at) { layer.startTime = Math.max(0, wanted); }
            applyEdit(layer);
            result.ok = true;
            result.comp = comp.name;
            result.fps = comp.frameRate;
            result.matched = found.matched;
            if (at) {
                result.hitAt = layer.startTime + lead;
                if (wanted < 0) { result.late = -wanted; }
            }
        }
    } catch (e) {
        result.ok = false;
        result.error = "After Effects could not place the sound: " + e.toString();
    }
    if (undoOpen) { app.endUndoGroup(); }
    write(result);
})();
