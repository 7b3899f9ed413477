"""Real Orca, as a blind user runs it, inside the private desktop of
run-in-desktop.sh: its default settings, a Russian locale of its own (made
with localedef, so the machine needs none installed), and speech-dispatcher
whose one output module writes every text it is asked to speak into a file
instead of sounding it. What that file holds is what the user would hear."""
import fcntl
import os
import re
import subprocess
import time

STARTED = "Чтение с экрана включено"


def _normal(text):
    return " ".join(text.split()).lower()


class ScreenReader:
    def __init__(self):
        home = os.environ["HOME"]
        self.dir = os.path.join(home, "screen-reader")
        self.log = os.path.join(self.dir, "spoken.txt")
        self.env = dict(os.environ)
        self.speechd = None
        self.orca = None
        self.lock = None

    def _make_locale(self):
        locales = os.path.join(self.dir, "locale")
        os.makedirs(locales, exist_ok=True)
        target = os.path.join(locales, "ru_RU.UTF-8")
        # localedef says 1 for warnings about the locale's sources; the locale is made all the same.
        subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", target], check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not os.path.isfile(os.path.join(target, "LC_CTYPE")):
            raise SystemExit("localedef could not make the Russian locale")
        self.env.pop("LC_ALL", None)
        self.env.update(LOCPATH=locales, LANG="ru_RU.UTF-8", LANGUAGE="ru", GSETTINGS_BACKEND="memory")

    def _configure_speech(self):
        """speech-dispatcher as the system sets it up (its symbol reading, its
        punctuation) with one output module that writes instead of speaking."""
        config = os.path.join(self.dir, "speech-dispatcher")
        os.makedirs(config, exist_ok=True)
        open(self.log, "w").close()
        with open(os.path.join(config, "transcript.conf"), "w") as f:
            # Each text on a line of its own, sent whole: no splitting at punctuation.
            f.write('GenericExecuteSynth "printf %%s \\\'$DATA\\\' >> %s; echo >> %s"\n' % (self.log, self.log))
            f.write('GenericMaxChunkLength 100000\nGenericDelimiters ""\n')
            f.write('GenericLanguage "ru" "ru" "utf-8"\nAddVoice "ru" "MALE1" "ru"\nDefaultVoice "ru"\n')
        kept = []
        with open("/etc/speech-dispatcher/speechd.conf") as system:
            for line in system:
                if not re.match(r"\s*(Include|LogDir|AddModule|DefaultModule|LanguageDefaultModule|Audio)", line):
                    kept.append(line)
        with open(os.path.join(config, "speechd.conf"), "w") as f:
            f.writelines(kept)
            f.write('LogDir "%s"\n' % self.dir)
            f.write('AddModule "transcript" "sd_generic" "%s"\n' % os.path.join(config, "transcript.conf"))
            f.write('DefaultModule transcript\nDefaultLanguage "ru"\n')
            # The module plays nothing, but it opens a sound device: the null one.
            f.write('AudioOutputMethod "alsa"\nAudioALSADevice "null"\n')
        return config

    def _take_turn(self):
        """Orca ends at once when another Orca of this user runs, even in
        another session: screen-reader tests of one user run one at a time."""
        self.lock = open("/tmp/lexomat-orca-%d.lock" % os.getuid(), "w")
        deadline = time.monotonic() + 600
        while True:
            try:
                fcntl.flock(self.lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise SystemExit("another screen-reader test has held its turn for ten minutes")
                time.sleep(0.5)

    def start(self):
        self._take_turn()
        self._make_locale()
        config = self._configure_speech()
        self.speechd = subprocess.Popen(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config],
                                        env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.orca = subprocess.Popen(["orca", "--debug-file", os.path.join(self.dir, "orca-debug.txt")],
                                     env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # An Orca started outside these tests still ends this one at once:
        # say so instead of waiting for speech that never comes.
        deadline = time.monotonic() + 60
        while not contains(STARTED, self.said(0)):
            if self.orca.poll() is not None:
                raise SystemExit("Orca ended at once (exit status %d): does another Orca of this user run?"
                                 % self.orca.returncode)
            if time.monotonic() > deadline:
                raise SystemExit("Orca said nothing within a minute")
            time.sleep(0.1)
        self.quiet(0)

    def stop(self):
        for p in (self.orca, self.speechd):
            if p is not None and p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        if self.lock is not None:
            self.lock.close()
            self.lock = None

    def mark(self):
        """Where the next step's speech begins."""
        return os.path.getsize(self.log)

    def said(self, since):
        with open(self.log, "rb") as f:
            f.seek(since)
            return f.read().decode("utf-8", "replace")

    def wait_said(self, fragments, since, timeout=30.0):
        """The speech since @p since once every fragment is in it (compared
        without regard to case and spacing), or what was said when the time is
        out."""
        wanted = [_normal(f) for f in fragments]
        deadline = time.monotonic() + timeout
        while True:
            text = self.said(since)
            if all(w in _normal(text) for w in wanted) or time.monotonic() > deadline:
                return text
            time.sleep(0.1)

    def quiet(self, since, still=1.0, timeout=20.0):
        """Waits until nothing more is said for @p still seconds: what a step
        makes Orca say is all said before the next step begins."""
        deadline = time.monotonic() + timeout
        size = os.path.getsize(self.log)
        changed = time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = os.path.getsize(self.log)
            if now != size:
                size, changed = now, time.monotonic()
            elif time.monotonic() - changed >= still:
                break
        return self.said(since)


def occurrences(fragment, text):
    return _normal(text).count(_normal(fragment))


def contains(fragment, text):
    return _normal(fragment) in _normal(text)


def heard_step(reader, since, what, action, wanted, unwanted):
    """Does @p action, waits until Orca has said every fragment of @p wanted
    and then falls quiet, and checks that it said none of @p unwanted; returns
    what it said."""
    from desktop import check
    action()
    reader.wait_said(wanted, since)
    said = reader.quiet(since)
    print("== " + what + "\n" + said.rstrip(), flush=True)
    missing = [w for w in wanted if not contains(w, said)]
    spoken = [u for u in unwanted if contains(u, said)]
    check(not missing and not spoken, "%s: missing %r, said %r" % (what, missing, spoken))
    return said
