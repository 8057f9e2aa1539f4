'use strict';
// The official MCP client drives `zav-library --mcp` against the running program's window: the relay, the
// socket, the AI bridge and Studio's own page. Started by the running-program test
// (NewcomerSession.theAIWorksInStudioThroughTheRelayAndTheWindowShowsIt), which has opened a sound with a
// 2 s reference video, waits for the question below and clicks "Bright", and afterwards checks the lanes
// and presses Ctrl+Z. Every call must be answered by Studio: any gate or "isn't reachable" text fails.
// The last line on standard output is "result: " and what the window must show, as JSON.
//   node mcp-running-app-test.cjs <zav-library> <runtime folder>
const assert = require('node:assert/strict');
const { loadMcpClient, studioText, connectThroughRelay } = require('./mcp-test-sdk.cjs');

const [relayProgram, runtime] = process.argv.slice(2);
const { Client, StdioClientTransport } = loadMcpClient();

const uuid = '[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}';

async function main() {
    const client = await connectThroughRelay(Client, StdioClientTransport, relayProgram, runtime,
                                             'zav-running-app-test');
    assert.equal((await client.listTools()).tools.length, 27);

    // One call through the relay: never a gate, and an error only where the test expects one.
    async function call(name, args, { refused = false, options } = {}) {
        const result = await client.callTool({ name, arguments: args }, undefined, options);
        const text = studioText(result, name);
        assert.equal(result.isError, refused, `${name}: ${text}`);
        console.log(`step: ${name} → ${text.slice(0, 160)}`);
        return result;
    }
    const json = async (name, args) => JSON.parse(studioText(await call(name, args)));

    const project = await json('get_project', {});
    assert.ok(Array.isArray(project.layers));
    assert.ok(project.video, 'the sound shows its reference video');
    assert.ok(Math.abs(project.video.seconds - 2) < 0.1, JSON.stringify(project.video));

    const words = await json('search_library', { query: 'door WOOD' });
    assert.equal(words.sounds.length, 1, JSON.stringify(words));
    assert.match(words.sounds[0].name, /Door_Wood_Close/);
    const doorID = words.sounds[0].sound_id;

    const found = await json('find_sounds', { query: 'door closing' });
    assert.ok(found.sounds.length > 0, 'the analysed library finds sounds by meaning');
    assert.equal(typeof found.close_match, 'boolean');
    assert.ok(found.note.length > 0);

    const door = studioText(await call('add_library_sound', { sound_id: doorID, at: 0.5 }));
    assert.match(door, new RegExp(`^Added .*Door_Wood_Close.* at 0\\.50 s\\. Layer id: ${uuid}$`));
    const doorLayer = door.slice(-36);
    const described = await json('describe_sound', { layer_id: doorLayer });
    assert.ok(described.seconds > 1, JSON.stringify(described));
    assert.ok(Array.isArray(described.hits_in_sound));

    const tone = studioText(await call('add_block', { block_id: 'tone', at: 1 }));
    assert.match(tone, new RegExp(`^Added Tone at 1\\.00 s\\. Layer id: ${uuid}$`));
    const toneLayer = tone.slice(-36);
    assert.equal(studioText(await call('set_layer', { layer_id: toneLayer, name: 'Soft', level: 0.5 })),
                 'Updated Soft. Check it with describe_sound or check_mix.');
    assert.match(studioText(await call('add_effect', { layer_id: toneLayer, effect: 'reverb' })),
                 new RegExp(`^Added Reverb on Soft\\. Effect id: ${uuid}$`));
    assert.equal(studioText(await call('set_tempo', { bpm: 96 })), 'Tempo is 96 BPM.');
    assert.equal(studioText(await call('add_markers', { times: [0.25, 1.75], names: ['Door', 'Tone'] })),
                 'Added 2 markers.');

    const check = await json('check_mix', {});
    assert.ok(check.seconds > 1, JSON.stringify(check));

    const frames = await call('video_frames', { times: [0, 1] });
    assert.equal(studioText(frames), 'Frames at 0.00 s, 1.00 s of the video (it starts at 0.00 s in the sound).');
    assert.equal(frames.content.length, 3);
    for (const picture of frames.content.slice(1)) {
        assert.equal(picture.type, 'image');
        assert.equal(picture.mimeType, 'image/jpeg');
        assert.ok(Buffer.from(picture.data, 'base64').length > 100);
    }

    assert.equal(studioText(await call('play', { from: 0 })), 'Playing from 0.00 s.');
    assert.equal(studioText(await call('play', { stop: true })), 'Stopped.');
    assert.equal(studioText(await call('show_plan', { steps: ['Listen', 'Add a door', 'Mix'] })),
                 "The plan is on the person's screen. Mark each step with step as you go.");
    assert.equal(studioText(await call('step', { index: 1, status: 'done' })), 'Noted.');
    console.log('ask: Dark or bright?');
    assert.equal(studioText(await call('ask_user', { question: 'Dark or bright?', choices: ['Dark', 'Bright'] })),
                 'The person answered: Bright');

    // Hostile calls: each refused with its sentence, the sound as it was, the window still answering.
    const before = studioText(await call('get_project', {}));
    const long = 'x'.repeat(10000);
    const unknownLayer = '0F8FAD5B-D9CB-469F-A165-70867728950E';
    const hostile = [
        ['add_block', { block_id: 42, at: 'soon' }, 'No block with that id. Use list_blocks.'],
        ['add_block', {}, 'No block with that id. Use list_blocks.'],
        ['add_block', { block_id: long, at: 1e308 }, 'No block with that id. Use list_blocks.'],
        ['set_layer', { layer_id: unknownLayer, level: 1e308 }, 'No layer with that id. Use get_project.'],
        ['set_layer', { layer_id: long, name: long }, 'No layer with that id. Use get_project.'],
        ['set_layer', { layer_id: [toneLayer], level: 0 }, 'No layer with that id. Use get_project.'],
        ['remove_layer', { layer_id: -1e308 }, 'No layer with that id. Use get_project.'],
        ['duplicate_layer', { layer_id: 'NaN', at: 'Infinity' }, 'No layer with that id. Use get_project.'],
        ['add_effect', { layer_id: toneLayer, effect: long }, 'No such effect. Use list_effects.'],
        ['add_effect', { layer_id: unknownLayer, effect: 'reverb' }, 'No layer with that id. Use get_project.'],
        ['set_tempo', { bpm: 'NaN' }, 'Give bpm.'],
        ['set_tempo', {}, 'Give bpm.'],
        ['add_library_sound', { sound_id: long, at: 0 }, null],
        ['describe_sound', { sound_id: 7, layer_id: null }, 'Give sound_id (from find_sounds) or layer_id (from get_project).'],
        ['find_sounds', { query: '   \n ' }, 'Describe the sound you need, e.g. "short metallic impact" or "soft airy whoosh".'],
        ['Add_Block', { block_id: 'tone' }, 'Unknown tool Add_Block.'],
        ['add_instrument', { instrument_id: long, at: 0, notes: [{ pitch: 1e308, start: -1e308, length: 'x' }] }, null],
        ['set_notes', { layer_id: toneLayer, notes: [{ pitch: 60, start: 0, length: 0.5 }] }, null],
        ['set_effect', { layer_id: toneLayer, effect_id: long, settings: { mix: 1e308 } }, null],
        ['remove_effect', { layer_id: toneLayer, effect_id: unknownLayer }, null],
        ['try_another', { layer_id: doorLayer }, null],
        ['set_mix', { match_loudness: 'loud' }, null],
        ['ask_user', { question: '' }, 'Give the question.'],
    ];
    for (const [name, args, expected] of hostile) {
        const text = studioText(await call(name, args, { refused: true }));
        assert.ok(text.length > 0 && text.length < 300, `${name}: a clear sentence`);
        if (expected !== null) {
            assert.equal(text, expected, name);
        }
    }
    // Unreadable times are no refusal: nothing is added, and the sound stays as it was.
    assert.equal(studioText(await call('add_markers', { times: ['soon', null, {}], names: [long] })), 'Added 0 markers.');
    assert.equal(studioText(await call('get_project', {})), before, 'the hostile calls changed nothing');
    await client.ping();

    await client.close();
    console.log('result: ' + JSON.stringify({ doorLayer, toneLayer, markers: [0.25, 1.75], tempo: 96 }));
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
