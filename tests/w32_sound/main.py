"""_w32 sound functions, played into an ALSA file sink and measured."""
import atexit
import os
import shutil
import subprocess
import tempfile
import time
import unittest

ROOT = tempfile.mkdtemp(prefix="qthost-sound-")
atexit.register(shutil.rmtree, ROOT, True)
SINK = os.path.join(ROOT, "out.raw")
CONFIG = os.path.join(ROOT, "asound.conf")
with open(CONFIG, "w") as f:
    f.write('</usr/share/alsa/alsa.conf>\n'
            f'pcm.!default {{ type file slave.pcm "null" file "{SINK}" format "raw" }}\n')
os.environ["ALSA_CONFIG_PATH"] = CONFIG  # read at the first sound of this process

import _w32  # noqa: E402
import qthost_test  # noqa: E402
from qthost_test import make_app, run_qthost  # noqa: E402

SND_ASYNC, SND_NODEFAULT, SND_MEMORY, SND_LOOP, SND_NOSTOP, SND_PURGE = 1, 2, 4, 8, 0x10, 0x40
SND_FILENAME, SND_RESOURCE = 0x20000, 0x40004


def wave(name, seconds, frequency, rate=22050, channels=1, bits=16):
    path = os.path.join(ROOT, name)
    subprocess.run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", str(bits), path,
                    "synth", str(seconds), "sine", str(frequency)], check=True)
    return path


def samples_of(path):
    """The PCM bytes of a WAV file, as sox reads them."""
    return subprocess.run(["sox", path, "-t", "raw", "-"], capture_output=True, check=True).stdout


def sink():
    with open(SINK, "rb") as f:
        return f.read()


def tone(raw, rate=48000):
    """(seconds, Hz) of 16-bit mono samples, from sox's own statistics."""
    stat = subprocess.run(["sox", "-t", "raw", "-r", str(rate), "-e", "signed", "-b", "16", "-c", "1", SINK,
                           "-n", "stat"], capture_output=True, text=True).stderr
    fields = {k.strip(): v.strip() for k, _, v in (l.partition(":") for l in stat.splitlines())}
    return float(fields["Length (seconds)"]), float(fields["Rough   frequency"])


class PlaySound(unittest.TestCase):
    def test_file_samples_reach_the_device_unchanged(self):
        cases = [("16-bit mono", dict()), ("16-bit stereo 44.1 kHz", dict(rate=44100, channels=2)),
                 ("8-bit", dict(bits=8))]
        for n, (name, fmt) in enumerate(cases):
            with self.subTest(name):
                path = wave(f"case{n}.wav", 0.3, 660, **fmt)
                self.assertEqual(_w32.PlaySound(path, None, SND_FILENAME | SND_NODEFAULT), 1)
                self.assertEqual(sink(), samples_of(path))
        path = wave("unicode ü.wav", 0.1, 330)
        self.assertEqual(_w32.PlaySoundUnicode(path, None, SND_NODEFAULT), 1)
        self.assertEqual(sink(), samples_of(path))

    def test_async_loop_and_purge(self):
        # The file sink takes samples as fast as they come (no clock), so a
        # looping sound repeats at once: it is stopped again quickly.
        path = wave("loop.wav", 0.05, 440, rate=8000, bits=8)
        once = len(samples_of(path))
        start = time.monotonic()
        self.assertEqual(_w32.PlaySound(path, None, SND_ASYNC | SND_LOOP), 1)
        self.assertLess(time.monotonic() - start, 0.5)
        self.assertEqual(_w32.PlaySound(path, None, SND_ASYNC | SND_NOSTOP), 0, "one is playing")
        time.sleep(0.02)
        self.assertEqual(_w32.PlaySound("", None, SND_PURGE), 1)
        played = len(sink())
        self.assertGreater(played, 2 * once, "repeated")
        time.sleep(0.2)
        self.assertEqual(len(sink()), played, "nothing after the purge")
        self.assertEqual(_w32.PlaySound(path, None, SND_ASYNC), 1)
        time.sleep(0.3)
        self.assertEqual(sink(), samples_of(path), "an asynchronous sound plays whole")

    def test_unplayable_sounds(self):
        text = os.path.join(ROOT, "not-a-wave.wav")
        with open(text, "w") as f:
            f.write("RIFF but no wave at all")
        cases = [
            ("missing file", ("/nonexistent.wav", SND_FILENAME | SND_NODEFAULT), 0),
            ("not a WAV file", (text, SND_FILENAME | SND_NODEFAULT), 0),
            ("from memory", ("RIFF", SND_MEMORY), 0),
            ("from a resource", ("SOUND", SND_RESOURCE), 0),
        ]
        for name, (sound, flags), expected in cases:
            with self.subTest(name):
                self.assertEqual(_w32.PlaySound(sound, None, flags), expected)

    def test_missing_sound_plays_the_default(self):
        self.assertEqual(_w32.PlaySound("/nonexistent.wav", None, SND_FILENAME), 1)
        self.assertGreater(len(sink()), 0)


class Beep(unittest.TestCase):
    def test_tone_has_the_asked_frequency_and_length(self):
        for hz, ms in [(440, 200), (1000, 500), (37, 300)]:
            with self.subTest(hz=hz, ms=ms):
                self.assertEqual(_w32.Beep(hz, ms), 1)
                seconds, frequency = tone(sink())
                self.assertAlmostEqual(seconds, ms / 1000, delta=0.001)
                self.assertAlmostEqual(frequency, hz, delta=hz * 0.03 + 2)

    def test_frequency_outside_the_range(self):
        for hz in (36, 32768, -1):
            with self.subTest(hz=hz):
                self.assertEqual(_w32.Beep(hz, 100), 0)
                self.assertEqual(_w32.GetLastError(), 87)


class NoDevice(unittest.TestCase):
    def test_without_a_sound_device_the_calls_fail(self):
        config = os.path.join(ROOT, "nodevice.conf")
        with open(config, "w") as f:
            f.write('</usr/share/alsa/alsa.conf>\npcm.!default { type hw card 31 }\n')
        path = wave("short.wav", 0.1, 440)
        app = make_app({"main.py": (
            "import _w32\ndef main(argv):\n"
            f"    print(_w32.PlaySound({path!r}, None, 0), _w32.Beep(440, 50))\n")})
        proc = run_qthost(app, env={"ALSA_CONFIG_PATH": config})
        self.assertEqual((proc.stdout.strip(), proc.stderr), ("0 0", ""))


def main(argv):
    qthost_test.run(argv)
