"""A PulseAudio server of the test's own with one null sink, so that the
program's voice plays at the pace a listener hears it, and nothing reaches a
real sound card or another server."""
import os
import subprocess
import tempfile
import time


class SoundSink:
    RATE = 22050

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="pulse-", dir=os.environ.get("XDG_RUNTIME_DIR"))
        self.socket = os.path.join(self.dir, "native")
        self.conf = os.path.join(self.dir, "client.conf")
        with open(self.conf, "w") as f:
            f.write("autospawn = no\n")
        self.server = None

    def environment(self):
        """What a client needs to find this server and no other."""
        return {"PULSE_SERVER": "unix:" + self.socket, "PULSE_CLIENTCONFIG": self.conf,
                "PULSE_RUNTIME_PATH": os.path.join(self.dir, "pulse"),
                "PULSE_STATE_PATH": os.path.join(self.dir, "state")}

    def start(self):
        env = dict(os.environ, HOME=self.dir, XDG_RUNTIME_DIR=self.dir,
                   XDG_CONFIG_HOME=os.path.join(self.dir, "config"), **self.environment())
        env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
             "--log-level=error", "-L", "module-null-sink sink_name=lexomat rate=%d channels=1" % self.RATE,
             "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + self.socket], env=env)
        deadline = time.monotonic() + 30
        while subprocess.run(["pactl", "info"], env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if self.server.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("the private PulseAudio server did not start")
            time.sleep(0.1)

    def stop(self):
        if self.server is not None and self.server.poll() is None:
            self.server.terminate()
            try:
                self.server.wait(10)
            except subprocess.TimeoutExpired:
                self.server.kill()
                self.server.wait()
