// ZAV Library: writes what Studio fits its sounds to, from the open After Effects comp: its name, rate,
// length, playhead, work area, markers, the selected keyframe with the others of its property, and the
// file of the selected layer. The sender fills the markers (the sound, edit and anchor stay empty here).
(function () {
    var out = "###OUT###";
    var soundPath = "###PATH###";
    var update = /*###UPDATE###*/false;
    var keepAs = /*###KEEP###*/false;
    var edit = /*###EDIT###*/null;
    var at = /*###AT###*/null;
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

    function value(v) {
        if (typeof v === "string") { return quoted(v); }
        if (typeof v === "number") { return isFinite(v) ? String(v) : "0"; }
        if (typeof v === "boolean") { return v ? "true" : "false"; }
        var items = [];
        for (var i = 0; i < v.length; i++) { items.push(value(v[i])); }
        return "[" + items.join(", ") + "]";
    }

    function write(object) {
        var keys = ["ok", "error", "comp", "fps", "duration", "time", "workStart", "workDuration", "compId",
                    "markers", "keyframe", "keyframes", "layerFile"];
        var parts = [];
        for (var i = 0; i < keys.length; i++) {
            if (object[keys[i]] === undefined || object[keys[i]] === null) { continue; }
            parts.push(quoted(keys[i]) + ": " + value(object[keys[i]]));
        }
        var file = new File(out);
        file.encoding = "UTF-8";
        if (file.open("w")) { file.write("{" + parts.join(", ") + "}"); file.close(); }
    }

    try {
        var comp = app.project.activeItem;
        if (!(comp instanceof CompItem)) {
            result.error = "Open a composition in After Effects first";
        } else {
            result.ok = true;
            result.comp = comp.name;
            result.fps = comp.frameRate;
            result.duration = comp.duration;
            result.time = comp.time;
            result.workStart = comp.workAreaStart;
            result.workDuration = comp.workAreaDuration;
            result.compId = comp.id;
            var markers = [];
            try {
                var property = comp.markerProperty;
                for (var m = 1; m <= property.numKeys; m++) { markers.push(property.keyTime(m)); }
            } catch (ignored) {}
            result.markers = markers;
            var layers = comp.selectedLayers;
            if (layers.length > 0 && layers[0].source && layers[0].source.file) {
                result.layerFile = layers[0].source.file.fsName;
            }
            var properties = comp.selectedProperties;
            for (var p = 0; p < properties.length; p++) {
                var selected = properties[p].selectedKeys;
                if (selected && selected.length > 0) {
                    result.keyframe = properties[p].keyTime(selected[0]);
                    var times = [];
                    for (var k = 1; k <= properties[p].numKeys; k++) { times.push(properties[p].keyTime(k)); }
                    result.keyframes = times;
                    break;
                }
            }
        }
    } catch (e) {
        result.ok = false;
        result.error = "After Effects could not read the comp: " + e.toString();
    }
    write(result);
})();
