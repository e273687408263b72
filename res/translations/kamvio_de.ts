<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CDlgCamControl</name>
    <message>
        <source>White Balance</source>
        <translation>Weißabgleich</translation>
    </message>
    <message>
        <source>AWB</source>
        <translation>AWB</translation>
    </message>
    <message>
        <source>ATW</source>
        <translation>ATW</translation>
    </message>
    <message>
        <source>MANUAL</source>
        <translation>MANUELL</translation>
    </message>
    <message>
        <source>PUSH</source>
        <translation>PUSH</translation>
    </message>
    <message>
        <source>TRIG</source>
        <translation>TRIG</translation>
    </message>
    <message>
        <source>RED</source>
        <translation>ROT</translation>
    </message>
    <message>
        <source>BLUE</source>
        <translation>BLAU</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation>Belichtung</translation>
    </message>
    <message>
        <source>AUTO</source>
        <translation>AUTO</translation>
    </message>
    <message>
        <source>SHUT pri</source>
        <translation>Zeitvorw.</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Deblur</source>
        <translation>Deblur</translation>
    </message>
    <message>
        <source>Exp.Comp</source>
        <translation>Bel.-Korr.</translation>
    </message>
    <message>
        <source>Gain</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>AGC Limit</source>
        <translation>AGC-Grenze</translation>
    </message>
    <message>
        <source>Shutter</source>
        <translation>Verschluss</translation>
    </message>
    <message>
        <source>Back Light</source>
        <translation>Gegenlicht</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>AUS</translation>
    </message>
    <message>
        <source>WDR</source>
        <translation>WDR</translation>
    </message>
    <message>
        <source>BLC</source>
        <translation>BLC</translation>
    </message>
    <message>
        <source>SPOT</source>
        <translation>SPOT</translation>
    </message>
    <message>
        <source>Contrast</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation>Rauschunterdrückung</translation>
    </message>
    <message>
        <source>Gamma</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Black Level</source>
        <translation>Schwarzwert</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Links</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation>Menü</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Rechts</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Runter</translation>
    </message>
    <message>
        <source>Day/ Night</source>
        <translation>Tag/ Nacht</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>B/W</source>
        <translation>S/W</translation>
    </message>
    <message>
        <source>Image Effect</source>
        <translation>Bildeffekt</translation>
    </message>
    <message>
        <source>Flip</source>
        <translation>Vertikal spiegeln</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>Horizontal spiegeln</translation>
    </message>
    <message>
        <source>Defog</source>
        <translation>Entnebeln</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>Negativ</translation>
    </message>
    <message>
        <source>CAM Initialize</source>
        <translation>Kamera initialisieren</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Device address</source>
        <translation>Geräteadresse</translation>
    </message>
    <message>
        <source>Register address</source>
        <translation>Registeradresse</translation>
    </message>
    <message>
        <source># bytes</source>
        <translation>Anz. Bytes</translation>
    </message>
    <message>
        <source>Read data</source>
        <translation>Gelesene Daten</translation>
    </message>
    <message>
        <source>Read</source>
        <translation>Lesen</translation>
    </message>
    <message>
        <source>Write data</source>
        <translation>Schreibdaten</translation>
    </message>
    <message>
        <source>Write</source>
        <translation>Schreiben</translation>
    </message>
</context>
<context>
    <name>CKamvioDlg</name>
    <message>
        <source>Kamvio Cam Control</source>
        <translation>Kamvio Cam Control</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Control</source>
        <translation>Steuerung</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Pr&amp;ofiles</source>
        <translation>Pr&amp;ofile</translation>
    </message>
    <message>
        <source>&amp;Read from camera</source>
        <translation>Aus Kamera &amp;lesen</translation>
    </message>
    <message>
        <source>&amp;Name this camera...</source>
        <translation>Kamera be&amp;nennen...</translation>
    </message>
    <message>
        <source>&amp;Preview</source>
        <translation>&amp;Vorschau</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <source>&amp;Export to file...</source>
        <translation>In Datei &amp;exportieren...</translation>
    </message>
    <message>
        <source>&amp;Import from file...</source>
        <translation>Aus Datei &amp;importieren...</translation>
    </message>
    <message>
        <source>&amp;Video controls</source>
        <translation>Vi&amp;deoregler</translation>
    </message>
    <message>
        <source>Restore now</source>
        <translation>Jetzt wiederherstellen</translation>
    </message>
</context>
<context>
    <name>ControlHelp</name>
    <message>
        <source>Automatic white balance: the camera sets the colours for the light it sees.</source>
        <translation>Automatischer Weißabgleich: Die Kamera stellt die Farben auf das Licht ein, das sie sieht.</translation>
    </message>
    <message>
        <source>Auto-tracking white balance: follows changes of the light continuously.</source>
        <translation>Nachführender Weißabgleich: folgt Änderungen des Lichts fortlaufend.</translation>
    </message>
    <message>
        <source>Manual white balance: RED and BLUE below set the colours.</source>
        <translation>Manueller Weißabgleich: ROT und BLAU darunter stellen die Farben ein.</translation>
    </message>
    <message>
        <source>One-push white balance: measures the white balance once when pressed, then keeps it.</source>
        <translation>One-Push-Weißabgleich: misst den Weißabgleich einmal beim Drücken und behält ihn dann bei.</translation>
    </message>
    <message>
        <source>Measures the white balance again in PUSH mode. Point the camera at something white first.</source>
        <translation>Misst den Weißabgleich im PUSH-Modus erneut. Richten Sie die Kamera zuvor auf etwas Weißes.</translation>
    </message>
    <message>
        <source>Red gain of the manual white balance.</source>
        <translation>Rotverstärkung des manuellen Weißabgleichs.</translation>
    </message>
    <message>
        <source>Blue gain of the manual white balance.</source>
        <translation>Blauverstärkung des manuellen Weißabgleichs.</translation>
    </message>
    <message>
        <source>Automatic exposure: the camera sets shutter and gain for the light.</source>
        <translation>Belichtungsautomatik: Die Kamera stellt Verschluss und Verstärkung auf das Licht ein.</translation>
    </message>
    <message>
        <source>Shutter priority: you set the shutter; the camera sets the gain.</source>
        <translation>Zeitvorwahl: Sie stellen die Verschlusszeit ein, die Kamera die Verstärkung.</translation>
    </message>
    <message>
        <source>Manual exposure: you set the shutter and the gain.</source>
        <translation>Manuelle Belichtung: Sie stellen Verschlusszeit und Verstärkung ein.</translation>
    </message>
    <message>
        <source>Automatic exposure that balances shutter and gain as usual.</source>
        <translation>Belichtungsautomatik, die Verschlusszeit und Verstärkung wie üblich abwägt.</translation>
    </message>
    <message>
        <source>Automatic exposure that prefers short shutter times, so that moving subjects blur less, at the cost of more gain and noise.</source>
        <translation>Belichtungsautomatik, die kurze Verschlusszeiten bevorzugt, damit bewegte Motive weniger verwischen, auf Kosten von mehr Verstärkung und Rauschen.</translation>
    </message>
    <message>
        <source>Exposure compensation: makes the automatic exposure brighter or darker; the middle is neutral.</source>
        <translation>Belichtungskorrektur: macht die automatische Belichtung heller oder dunkler; die Mitte ist neutral.</translation>
    </message>
    <message>
        <source>Gain of the manual exposure: brightens the picture electronically, with more noise.</source>
        <translation>Verstärkung der manuellen Belichtung: hellt das Bild elektronisch auf, mit mehr Rauschen.</translation>
    </message>
    <message>
        <source>The highest gain the automatic exposure may use.</source>
        <translation>Die höchste Verstärkung, die die Belichtungsautomatik verwenden darf.</translation>
    </message>
    <message>
        <source>Shutter of the manual exposure and of shutter priority.</source>
        <translation>Verschlusszeit der manuellen Belichtung und der Zeitvorwahl.</translation>
    </message>
    <message>
        <source>No back-light compensation.</source>
        <translation>Keine Gegenlichtkompensation.</translation>
    </message>
    <message>
        <source>Wide dynamic range: keeps bright and dark parts of the scene visible at once.</source>
        <translation>Großer Dynamikumfang (WDR): hält helle und dunkle Bereiche der Szene zugleich sichtbar.</translation>
    </message>
    <message>
        <source>Back-light compensation: brightens a subject in front of a bright background.</source>
        <translation>Gegenlichtkompensation (BLC): hellt ein Motiv vor hellem Hintergrund auf.</translation>
    </message>
    <message>
        <source>Spot metering: the exposure is measured on one area of the picture rather than on all of it.</source>
        <translation>Spotmessung: Die Belichtung wird an einem Bereich des Bildes gemessen statt am ganzen Bild.</translation>
    </message>
    <message>
        <source>Contrast: the difference between the light and the dark parts.</source>
        <translation>Kontrast: der Unterschied zwischen hellen und dunklen Bereichen.</translation>
    </message>
    <message>
        <source>Saturation: how strong the colours are.</source>
        <translation>Sättigung: wie kräftig die Farben sind.</translation>
    </message>
    <message>
        <source>Sharpness: how much edges are enhanced.</source>
        <translation>Schärfe: wie stark Kanten hervorgehoben werden.</translation>
    </message>
    <message>
        <source>Noise reduction: how strongly picture noise is smoothed; more smoothing softens fine detail.</source>
        <translation>Rauschunterdrückung: wie stark Bildrauschen geglättet wird; stärkeres Glätten macht feine Details weicher.</translation>
    </message>
    <message>
        <source>Gamma: the brightness curve of the mid-tones.</source>
        <translation>Gamma: die Helligkeitskurve der Mitteltöne.</translation>
    </message>
    <message>
        <source>Black level: how dark the darkest parts of the picture are.</source>
        <translation>Schwarzwert: wie dunkel die dunkelsten Bereiche des Bildes sind.</translation>
    </message>
    <message>
        <source>Up in the camera&apos;s on-screen menu.</source>
        <translation>Nach oben im Bildschirmmenü der Kamera.</translation>
    </message>
    <message>
        <source>Down in the camera&apos;s on-screen menu.</source>
        <translation>Nach unten im Bildschirmmenü der Kamera.</translation>
    </message>
    <message>
        <source>Left in the camera&apos;s on-screen menu: the previous value.</source>
        <translation>Nach links im Bildschirmmenü der Kamera: der vorige Wert.</translation>
    </message>
    <message>
        <source>Right in the camera&apos;s on-screen menu: the next value.</source>
        <translation>Nach rechts im Bildschirmmenü der Kamera: der nächste Wert.</translation>
    </message>
    <message>
        <source>Opens the camera&apos;s on-screen menu, or chooses the item shown.</source>
        <translation>Öffnet das Bildschirmmenü der Kamera oder wählt den angezeigten Eintrag.</translation>
    </message>
    <message>
        <source>Day mode: a colour picture.</source>
        <translation>Tagmodus: ein Farbbild.</translation>
    </message>
    <message>
        <source>Night mode: a black and white picture, more sensitive in little light.</source>
        <translation>Nachtmodus: ein Schwarzweißbild, empfindlicher bei wenig Licht.</translation>
    </message>
    <message>
        <source>Switches between colour and black and white by itself as the light changes.</source>
        <translation>Wechselt je nach Licht selbsttätig zwischen Farbe und Schwarzweiß.</translation>
    </message>
    <message>
        <source>Mirrors the picture vertically (upside down).</source>
        <translation>Spiegelt das Bild vertikal (auf den Kopf gestellt).</translation>
    </message>
    <message>
        <source>Mirrors the picture horizontally (left and right).</source>
        <translation>Spiegelt das Bild horizontal (links und rechts vertauscht).</translation>
    </message>
    <message>
        <source>Raises the contrast to see through fog and haze.</source>
        <translation>Erhöht den Kontrast, um durch Nebel und Dunst zu sehen.</translation>
    </message>
    <message>
        <source>Shows the picture as a negative.</source>
        <translation>Zeigt das Bild als Negativ.</translation>
    </message>
    <message>
        <source>Returns the camera&apos;s settings to its factory values.</source>
        <translation>Setzt die Einstellungen der Kamera auf ihre Werkseinstellungen zurück.</translation>
    </message>
    <message>
        <source>Not used by these cameras.</source>
        <translation>Wird von diesen Kameras nicht verwendet.</translation>
    </message>
    <message>
        <source>The register to read, as a number: 69 or 0x45.</source>
        <translation>Das zu lesende Register als Zahl: 69 oder 0x45.</translation>
    </message>
    <message>
        <source>How many bytes to read, 1 to 32.</source>
        <translation>Wie viele Bytes gelesen werden, 1 bis 32.</translation>
    </message>
    <message>
        <source>The bytes last read from the camera.</source>
        <translation>Die zuletzt aus der Kamera gelesenen Bytes.</translation>
    </message>
    <message>
        <source>Reads the register from the camera.</source>
        <translation>Liest das Register aus der Kamera.</translation>
    </message>
    <message>
        <source>Writing from here is turned off.</source>
        <translation>Schreiben ist hier abgeschaltet.</translation>
    </message>
    <message>
        <source>Stores the current settings in the camera&apos;s own memory, so that it starts with them. It replaces what the camera kept before and cannot be undone.</source>
        <translation>Speichert die aktuellen Einstellungen im eigenen Speicher der Kamera, sodass sie mit ihnen startet. Das ersetzt, was die Kamera vorher gespeichert hatte, und lässt sich nicht rückgängig machen.</translation>
    </message>
</context>
<context>
    <name>KamvioCtl</name>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>--simulate-state needs a profile file</source>
        <translation>--simulate-state braucht eine Profildatei</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option „%1“</translation>
    </message>
    <message>
        <source>set takes a name and a value: set NAME VALUE, or set NAME=VALUE...</source>
        <translation>set nimmt einen Namen und einen Wert: set NAME WERT oder set NAME=WERT...</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no NAME=VALUE pair; set takes a name and a value</source>
        <translation>„%1“ ist kein Paar NAME=WERT; set nimmt einen Namen und einen Wert</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no NAME=VALUE pair</source>
        <translation>„%1“ ist kein Paar NAME=WERT</translation>
    </message>
    <message>
        <source>%1 is given twice</source>
        <translation>%1 ist zweimal angegeben</translation>
    </message>
    <message>
        <source>Try &apos;kamvio-ctl --help&apos;.</source>
        <translation>Siehe „kamvio-ctl --help“.</translation>
    </message>
    <message>
        <source>no camera is attached</source>
        <translation>keine Kamera angeschlossen</translation>
    </message>
    <message>
        <source>there is no camera %1; %2 attached</source>
        <translation>es gibt keine Kamera %1; %2 angeschlossen</translation>
    </message>
    <message>
        <source>cannot open camera %1: %2</source>
        <translation>Kamera %1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>transfer failed: %1</source>
        <translation>Übertragung fehlgeschlagen: %1</translation>
    </message>
    <message>
        <source>transfer failed at %1=%2: %3</source>
        <translation>Übertragung fehlgeschlagen bei %1=%2: %3</translation>
    </message>
    <message>
        <source>cannot read register 0x%1 (%2): %3</source>
        <translation>Register 0x%1 (%2) kann nicht gelesen werden: %3</translation>
    </message>
    <message>
        <source>a command is needed</source>
        <translation>ein Befehl fehlt</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;</source>
        <translation>unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <source>-n belongs to read</source>
        <translation>-n gehört zu read</translation>
    </message>
    <message>
        <source>show takes no arguments</source>
        <translation>show nimmt keine Argumente</translation>
    </message>
    <message>
        <source>get takes setting names: get NAME...</source>
        <translation>get nimmt Namen von Einstellungen: get NAME...</translation>
    </message>
    <message>
        <source>read takes one register: read REG [-n COUNT]</source>
        <translation>read nimmt ein Register: read REG [-n ANZAHL]</translation>
    </message>
    <message>
        <source>write takes a register and bytes: write REG BYTE...</source>
        <translation>write nimmt ein Register und Bytes: write REG BYTE...</translation>
    </message>
    <message>
        <source>at most 32 bytes fit in one write, not %1</source>
        <translation>höchstens 32 Bytes passen in einen Schreibvorgang, nicht %1</translation>
    </message>
    <message>
        <source>press takes one key: press KEY</source>
        <translation>press nimmt eine Taste: press TASTE</translation>
    </message>
    <message>
        <source>--simulate-state goes with --simulate</source>
        <translation>--simulate-state gehört zu --simulate</translation>
    </message>
    <message>
        <source>cannot write the output: %1</source>
        <translation>die Ausgabe kann nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>cannot write the output</source>
        <translation>die Ausgabe kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>read COUNT bytes (default 1) from register REG</source>
        <translation>COUNT Bytes (Vorgabe 1) aus Register REG lesen</translation>
    </message>
    <message>
        <source>write up to 32 bytes to register REG</source>
        <translation>bis zu 32 Bytes in Register REG schreiben</translation>
    </message>
    <message>
        <source>change one setting (see below)</source>
        <translation>eine Einstellung ändern (siehe unten)</translation>
    </message>
    <message>
        <source>read settings back from the camera: name = value</source>
        <translation>Einstellungen aus der Kamera zurücklesen: Name = Wert</translation>
    </message>
    <message>
        <source>read every setting back, as a profile (show &gt; FILE)</source>
        <translation>alle Einstellungen zurücklesen, als Profil (show &gt; DATEI)</translation>
    </message>
    <message>
        <source>use the K-th attached camera (default 1)</source>
        <translation>die K-te angeschlossene Kamera verwenden (Vorgabe 1)</translation>
    </message>
    <message>
        <source>use N simulated cameras (default 1, at most 16); their reports
go to standard error</source>
        <translation>N simulierte Kameras verwenden (Vorgabe 1, höchstens 16); ihre
Reports gehen auf die Standardfehlerausgabe</translation>
    </message>
    <message>
        <source>start the simulated cameras in the state a profile describes</source>
        <translation>die simulierten Kameras im Zustand eines Profils starten</translation>
    </message>
    <message>
        <source>print list, read, get and show results as JSON</source>
        <translation>Ergebnisse von list, read, get und show als JSON ausgeben</translation>
    </message>
    <message>
        <source>show this help and exit</source>
        <translation>diese Hilfe zeigen und beenden</translation>
    </message>
    <message>
        <source>show the version and exit</source>
        <translation>die Version zeigen und beenden</translation>
    </message>
    <message>
        <source>Numbers: REG and BYTE are 0 to 255, COUNT 1 to 32 and a slider&apos;s VALUE within its
range (below), each in decimal (17) or hexadecimal (0x11); a leading zero is refused.
</source>
        <translation>Zahlen: REG und BYTE sind 0 bis 255, COUNT 1 bis 32 und der Wert eines Schiebereglers
in seinem Bereich (unten), jeweils dezimal (17) oder hexadezimal (0x11); eine führende
Null wird abgelehnt.
</translation>
    </message>
    <message>
        <source>Exit status: 0 done; 1 no such camera, it cannot be opened, a transfer failed, a
picture could not be taken or saved or the output could not be written; 2 a wrong
command line or a profile that cannot be used (nothing is sent).
</source>
        <translation>Rückgabewert: 0 erledigt; 1 keine solche Kamera, sie lässt sich nicht öffnen, eine
Übertragung schlug fehl, ein Bild ließ sich nicht aufnehmen oder speichern oder die
Ausgabe ließ sich nicht schreiben; 2 eine falsche Befehlszeile oder ein unbrauchbares
Profil (nichts wird gesendet).
</translation>
    </message>
    <message>
        <source>a number from %1 to %2 (0x%3 to 0x%4)</source>
        <translation>eine Zahl von %1 bis %2 (0x%3 bis 0x%4)</translation>
    </message>
    <message>
        <source>a number from %1 to %2</source>
        <translation>eine Zahl von %1 bis %2</translation>
    </message>
    <message>
        <source>%1: %2; it takes %3, in decimal (17) or hexadecimal (0x11)</source>
        <translation>%1: %2; erlaubt ist %3, dezimal (17) oder hexadezimal (0x11)</translation>
    </message>
    <message>
        <source>the number is empty</source>
        <translation>die Zahl ist leer</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has a minus sign</source>
        <translation>„%1“ hat ein Minuszeichen</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has a leading zero</source>
        <translation>„%1“ hat eine führende Null</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a number</source>
        <translation>„%1“ ist keine Zahl</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is out of range</source>
        <translation>„%1“ liegt außerhalb des Bereichs</translation>
    </message>
    <message>
        <source>Usage: kamvio-ctl [OPTIONS] COMMAND [ARGS]
Sets and reads Kamvio cameras from the command line.

Commands:
</source>
        <translation>Aufruf: kamvio-ctl [OPTIONEN] BEFEHL [ARGUMENTE]
Stellt Kamvio-Kameras von der Befehlszeile aus ein und liest sie.

Befehle:
</translation>
    </message>
    <message>
        <source>Options:
</source>
        <translation>Optionen:
</translation>
    </message>
    <message>
        <source>Settings:
</source>
        <translation>Einstellungen:
</translation>
    </message>
    <message>
        <source>--device needs a hidraw node, such as /dev/hidraw3</source>
        <translation>--device braucht einen hidraw-Knoten, etwa /dev/hidraw3</translation>
    </message>
    <message>
        <source>%1 is none of the attached cameras</source>
        <translation>%1 ist keine der angeschlossenen Kameras</translation>
    </message>
    <message>
        <source>camera %1 has neither a serial number nor a USB port to be known by; its settings cannot be remembered</source>
        <translation>Kamera %1 hat weder eine Seriennummer noch einen USB-Anschluss, an dem sie zu erkennen wäre; ihre Einstellungen lassen sich nicht merken</translation>
    </message>
    <message>
        <source>cannot remember the settings: %1</source>
        <translation>die Einstellungen lassen sich nicht merken: %1</translation>
    </message>
    <message>
        <source>the remembered settings cannot be used: %1</source>
        <translation>die gemerkten Einstellungen sind unbrauchbar: %1</translation>
    </message>
    <message>
        <source>%1 takes no arguments</source>
        <translation>%1 nimmt keine Argumente</translation>
    </message>
    <message>
        <source>read every setting back and keep it for this camera (by its
serial number, else its USB port)</source>
        <translation>alle Einstellungen zurücklesen und für diese Kamera merken (nach
ihrer Seriennummer, sonst ihrem USB-Anschluss)</translation>
    </message>
    <message>
        <source>forget the settings kept for this camera</source>
        <translation>die für diese Kamera gemerkten Einstellungen vergessen</translation>
    </message>
    <message>
        <source>write the settings kept for this camera; nothing when none are kept</source>
        <translation>die für diese Kamera gemerkten Einstellungen schreiben; nichts, wenn keine gemerkt sind</translation>
    </message>
    <message>
        <source>use the camera at this hidraw node (/dev/hidraw3)</source>
        <translation>die Kamera an diesem hidraw-Knoten verwenden (/dev/hidraw3)</translation>
    </message>
    <message>
        <source>cannot forget the settings: %1</source>
        <translation>die Einstellungen lassen sich nicht vergessen: %1</translation>
    </message>
    <message>
        <source>--camera and --device both pick a camera; give one of them</source>
        <translation>--camera und --device wählen beide eine Kamera; geben Sie nur eine der beiden an</translation>
    </message>
    <message>
        <source>&apos;%1&apos; has no digits</source>
        <translation>„%1“ hat keine Ziffern</translation>
    </message>
    <message>
        <source>%1 is none of the attached cameras: %2</source>
        <translation>%1 ist keine der angeschlossenen Kameras: %2</translation>
    </message>
    <message>
        <source>%1 is not a device node</source>
        <translation>%1 ist kein Geräteknoten</translation>
    </message>
    <message>
        <source>every setting of a profile saved by the program, read from
standard input when FILE is -; a name without &apos;/&apos; that is no file
here is a preset of the profile folder</source>
        <translation>jede Einstellung eines vom Programm gespeicherten Profils, von der
Standardeingabe gelesen, wenn FILE - ist; ein Name ohne &apos;/&apos;, der hier
keine Datei ist, ist eine Voreinstellung des Profilordners</translation>
    </message>
    <message>
        <source>camera names: %1</source>
        <translation>Kameranamen: %1</translation>
    </message>
    <message>
        <source>apply takes one profile file or preset: apply FILE|PRESET</source>
        <translation>apply nimmt eine Profildatei oder Voreinstellung: apply FILE|PRESET</translation>
    </message>
    <message>
        <source>%1: no such profile file here, and no preset of that name</source>
        <translation>%1: keine solche Profildatei hier und keine Voreinstellung dieses Namens</translation>
    </message>
    <message>
        <source>the attached cameras: index, vendor:product, device path,
serial number or USB port, the name given in the window,
and the video device that shows the camera&apos;s picture</source>
        <translation>die angeschlossenen Kameras: Nummer, Hersteller:Produkt, Gerätepfad,
Seriennummer oder USB-Anschluss, der im Fenster vergebene Name
und das Videogerät, das das Bild der Kamera zeigt</translation>
    </message>
    <message>
        <source>unknown command &apos;%1&apos;; did you mean &apos;%2&apos;?</source>
        <translation>unbekannter Befehl „%1“; war „%2“ gemeint?</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is a negative zero</source>
        <translation>„%1“ ist eine negative Null</translation>
    </message>
    <message>
        <source>--force belongs to set and apply</source>
        <translation>--force gehört zu set und apply</translation>
    </message>
    <message>
        <source>nothing written, because %1 (--force writes them anyway)</source>
        <translation>nichts geschrieben, weil %1 (--force schreibt sie trotzdem)</translation>
    </message>
    <message>
        <source>set and apply: write values that the camera&apos;s modes leave out
(red and blue outside MANUAL white balance, say)</source>
        <translation>set und apply: auch Werte schreiben, die die Modi der Kamera auslassen
(etwa Rot und Blau außerhalb des Weißabgleichs MANUAL)</translation>
    </message>
    <message>
        <source>--json belongs to list, read, get, show and controls</source>
        <translation>--json gehört zu list, read, get, show und controls</translation>
    </message>
    <message>
        <source>camera %1 has no video control &apos;%2&apos;</source>
        <translation>Kamera %1 hat kein Videosteuerelement „%2“</translation>
    </message>
    <message>
        <source>; did you mean &apos;%1&apos;?</source>
        <translation>; war „%1“ gemeint?</translation>
    </message>
    <message>
        <source>%1 is no button; set gives it a value</source>
        <translation>%1 ist keine Schaltfläche; set gibt ihm einen Wert</translation>
    </message>
    <message>
        <source>%1 cannot be set now: it is %2</source>
        <translation>%1 kann jetzt nicht gesetzt werden: es ist %2</translation>
    </message>
    <message>
        <source>the camera refused %1=%2: %3</source>
        <translation>die Kamera hat %1=%2 abgelehnt: %3</translation>
    </message>
    <message>
        <source>change several settings, written in the panel&apos;s order; pairs may
also be joined by commas: set red=180,blue=90; a video control
by its name from &apos;controls&apos;: set video.brightness=140</source>
        <translation>mehrere Einstellungen ändern, in der Reihenfolge des Bedienfelds;
Paare dürfen auch mit Kommas verbunden sein: set red=180,blue=90;
ein Videosteuerelement per Name: set video.brightness=140</translation>
    </message>
    <message>
        <source>press a key: up, down, left, right, menu, trig, default or save;
or a video control&apos;s button: press video.pan-reset</source>
        <translation>eine Taste drücken: up, down, left, right, menu, trig, default oder save;
oder eine Video-Schaltfläche: press video.pan-reset</translation>
    </message>
    <message>
        <source>the camera&apos;s standard video controls (brightness, power-line
frequency, focus...): name = value, what it takes and its default;
get, set and press take them by these names</source>
        <translation>die Standard-Videosteuerelemente der Kamera (Helligkeit,
Netzfrequenz, Fokus...): Name = Wert, Bereich, Standardwert;
get, set und press nehmen sie unter diesen Namen</translation>
    </message>
    <message>
        <source>camera %1 has no video controls to use: %2</source>
        <translation>Kamera %1 hat keine nutzbaren Videosteuerelemente: %2</translation>
    </message>
    <message>
        <source>standard input: %1</source>
        <translation>Standardeingabe: %1</translation>
    </message>
    <message>
        <source>passed over: %1</source>
        <translation>übergangen: %1</translation>
    </message>
    <message>
        <source>snapshot takes at most one file: snapshot [FILE]</source>
        <translation>snapshot nimmt höchstens eine Datei: snapshot [FILE]</translation>
    </message>
    <message>
        <source>snapshot needs a file name</source>
        <translation>snapshot braucht einen Dateinamen</translation>
    </message>
    <message>
        <source>camera %1 has no video device: there is no picture to take</source>
        <translation>Kamera %1 hat kein Videogerät: es gibt kein Bild aufzunehmen</translation>
    </message>
    <message>
        <source>%1 is busy: another program is showing the camera&apos;s picture</source>
        <translation>%1 ist belegt: ein anderes Programm zeigt das Bild der Kamera</translation>
    </message>
    <message>
        <source>no picture from %1: %2</source>
        <translation>kein Bild von %1: %2</translation>
    </message>
    <message>
        <source>picture not saved: %1</source>
        <translation>Bild nicht gespeichert: %1</translation>
    </message>
    <message>
        <source>take one picture from the camera&apos;s video device at its largest size
and print the file&apos;s path: an MJPEG picture as it came (.jpg), any
other as PNG; in the Kamvio folder of the Pictures folder, or in
FILE, which must not exist yet</source>
        <translation>ein Bild vom Videogerät der Kamera in seiner größten Größe aufnehmen
und den Pfad der Datei ausgeben: ein MJPEG-Bild, wie es kam (.jpg), jedes
andere als PNG; im Ordner Kamvio des Bilder-Ordners oder in FILE,
das noch nicht existieren darf</translation>
    </message>
    <message>
        <source>the video controls cannot be read (%1); their %2 remembered values stay as they were</source>
        <translation>die Videosteuerungen können nicht gelesen werden (%1); ihre %2 gemerkten Werte bleiben, wie sie waren</translation>
    </message>
</context>
<context>
    <name>LogLine</name>
    <message>
        <source>Transfer status: success.</source>
        <translation>Übertragung: erfolgreich.</translation>
    </message>
    <message>
        <source>Transfer status: failed.</source>
        <translation>Übertragung: fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Reading camera data...</source>
        <translation>Kameradaten werden gelesen...</translation>
    </message>
    <message>
        <source>Writing camera data...</source>
        <translation>Kameradaten werden geschrieben...</translation>
    </message>
    <message>
        <source>Settings read from the camera.</source>
        <translation>Einstellungen aus der Kamera gelesen.</translation>
    </message>
    <message>
        <source>Transfer refused: too many pending requests.</source>
        <translation>Übertragung abgelehnt: zu viele wartende Anfragen.</translation>
    </message>
    <message>
        <source>%1 device(s) detected.</source>
        <translation>%1 Gerät(e) gefunden.</translation>
    </message>
    <message>
        <source>Settings read from the camera; left as they were: %1.</source>
        <translation>Einstellungen aus der Kamera gelesen; unverändert gelassen: %1.</translation>
    </message>
    <message>
        <source>Reading the settings from the camera failed at %1.</source>
        <translation>Das Lesen der Einstellungen aus der Kamera schlug fehl bei %1.</translation>
    </message>
    <message>
        <source>Transfer dropped: %1 queued request(s) would fail the same way.</source>
        <translation>Übertragung verworfen: %1 wartende Anfrage(n) würden ebenso scheitern.</translation>
    </message>
    <message>
        <source>The remembered settings were not restored: %1.</source>
        <translation>Die gemerkten Einstellungen wurden nicht wiederhergestellt: %1.</translation>
    </message>
    <message>
        <source>Reading the settings from the camera failed: %1.</source>
        <translation>Das Lesen der Einstellungen aus der Kamera schlug fehl: %1.</translation>
    </message>
    <message>
        <source>Transfer dropped: %1 queued request(s) for a camera that is gone.</source>
        <translation>Übertragung verworfen: %1 wartende Anfrage(n) für eine Kamera, die nicht mehr da ist.</translation>
    </message>
    <message>
        <source>The settings were not kept: %1</source>
        <translation>Die Einstellungen wurden nicht gemerkt: %1</translation>
    </message>
    <message>
        <source>The kept settings were not updated: %1.</source>
        <translation>Die gemerkten Einstellungen wurden nicht aktualisiert: %1.</translation>
    </message>
    <message>
        <source>The kept settings cannot be used: %1.</source>
        <translation>Die gemerkten Einstellungen sind unbrauchbar: %1.</translation>
    </message>
    <message>
        <source>Profile saved: %1</source>
        <translation>Profil gespeichert: %1</translation>
    </message>
    <message>
        <source>Profile applied: %1 settings</source>
        <translation>Profil angewendet: %1 Einstellungen</translation>
    </message>
    <message>
        <source>Profile applied in part: %1 settings did not reach the camera</source>
        <translation>Profil teilweise angewendet: %1 Einstellungen haben die Kamera nicht erreicht</translation>
    </message>
    <message>
        <source>Profile not applied: no setting reached the camera</source>
        <translation>Profil nicht angewendet: keine Einstellung hat die Kamera erreicht</translation>
    </message>
    <message>
        <source>Another program is using the camera: %1 queued request(s) dropped; the next one tries again.</source>
        <translation>Ein anderes Programm verwendet die Kamera: %1 wartende Anfrage(n) verworfen; die nächste versucht es erneut.</translation>
    </message>
    <message>
        <source>Profile applied: %1</source>
        <translation>Profil angewendet: %1</translation>
    </message>
    <message>
        <source>Left out because %1.</source>
        <translation>Ausgelassen, weil %1.</translation>
    </message>
    <message>
        <source>Undone: %1 settings written back as before Default.</source>
        <translation>Rückgängig gemacht: %1 Einstellungen wie vor Default zurückgeschrieben.</translation>
    </message>
    <message>
        <source>Another program (%1) is using the camera: what was queued for it is dropped; the next request tries again.</source>
        <translation>Ein anderes Programm (%1) verwendet die Kamera: was für sie wartete, wird verworfen; die nächste Anfrage versucht es erneut.</translation>
    </message>
    <message>
        <source>Video control passed over: %1.</source>
        <translation>Videosteuerelement übergangen: %1.</translation>
    </message>
    <message>
        <source>The camera differs from its kept settings: %1.</source>
        <translation>Die Kamera weicht von ihren gemerkten Einstellungen ab: %1.</translation>
    </message>
    <message>
        <source>Kept settings restored: %1 settings</source>
        <translation>Gemerkte Einstellungen wiederhergestellt: %1 Einstellungen</translation>
    </message>
</context>
<context>
    <name>Model</name>
    <message>
        <source>&apos;%1&apos; is not a &apos;name = value&apos; line</source>
        <translation>„%1“ ist keine Zeile „Name = Wert“</translation>
    </message>
    <message>
        <source>the file is too large to be a profile</source>
        <translation>die Datei ist zu groß für ein Profil</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>a line of %1 characters is too long to be a setting</source>
        <translation>eine Zeile von %1 Zeichen ist zu lang für eine Einstellung</translation>
    </message>
    <message>
        <source>%1 is set twice</source>
        <translation>%1 ist zweimal gesetzt</translation>
    </message>
    <message>
        <source>%1: is a symbolic link</source>
        <translation>%1: ist eine symbolische Verknüpfung</translation>
    </message>
    <message>
        <source>%1: is a directory</source>
        <translation>%1: ist ein Ordner</translation>
    </message>
    <message>
        <source>%1: is not a regular file</source>
        <translation>%1: ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>%1: is not a directory</source>
        <translation>%1: ist kein Ordner</translation>
    </message>
    <message>
        <source> (did you mean &apos;%1&apos;?)</source>
        <translation> (meinten Sie „%1“?)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a value of %2 (%3)</source>
        <translation>„%1“ ist kein Wert von %2 (%3)</translation>
    </message>
    <message>
        <source>it has no digits</source>
        <translation>sie hat keine Ziffern</translation>
    </message>
    <message>
        <source>it has a leading zero</source>
        <translation>sie hat eine führende Null</translation>
    </message>
    <message>
        <source>it is not a number</source>
        <translation>sie ist keine Zahl</translation>
    </message>
    <message>
        <source>it is a negative zero</source>
        <translation>sie ist eine negative Null</translation>
    </message>
    <message>
        <source>unknown setting &apos;%1&apos;</source>
        <translation>unbekannte Einstellung „%1“</translation>
    </message>
    <message>
        <source>a whole number from %1 to %2</source>
        <translation>eine ganze Zahl von %1 bis %2</translation>
    </message>
    <message>
        <source>unknown key &apos;%1&apos;</source>
        <translation>unbekannte Taste „%1“</translation>
    </message>
    <message>
        <source>the camera has no identity to keep its settings by</source>
        <translation>die Kamera hat keine Kennung, unter der ihre Einstellungen gemerkt werden könnten</translation>
    </message>
    <message>
        <source>no configuration folder: neither XDG_CONFIG_HOME nor HOME is an absolute path, and the user has no home folder</source>
        <translation>kein Konfigurationsordner: weder XDG_CONFIG_HOME noch HOME ist ein absoluter Pfad, und der Benutzer hat keinen persönlichen Ordner</translation>
    </message>
    <message>
        <source>a camera&apos;s name cannot be blank</source>
        <translation>der Name einer Kamera darf nicht leer sein</translation>
    </message>
    <message>
        <source>a camera&apos;s name has at most %1 bytes</source>
        <translation>der Name einer Kamera hat höchstens %1 Bytes</translation>
    </message>
    <message>
        <source>a camera&apos;s name cannot hold &apos;\&apos; or control characters</source>
        <translation>der Name einer Kamera darf weder &apos;\&apos; noch Steuerzeichen enthalten</translation>
    </message>
    <message>
        <source>the camera has no identity to name it by</source>
        <translation>die Kamera hat keine Kennung, unter der sie benannt werden kann</translation>
    </message>
    <message>
        <source>the file is larger than %1 bytes</source>
        <translation>die Datei ist größer als %1 Bytes</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>Seriennummer %1</translation>
    </message>
    <message>
        <source>port %1</source>
        <translation>USB-Anschluss %1</translation>
    </message>
    <message>
        <source>a profile needs a name</source>
        <translation>ein Profil braucht einen Namen</translation>
    </message>
    <message>
        <source>%1: a profile&apos;s name has at most %2 bytes</source>
        <translation>%1: der Name eines Profils hat höchstens %2 Bytes</translation>
    </message>
    <message>
        <source>%1: a profile&apos;s name cannot start with &apos;.&apos; or hold &apos;/&apos;, &apos;\&apos; or control characters</source>
        <translation>%1: der Name eines Profils darf nicht mit &apos;.&apos; beginnen und weder &apos;/&apos;, &apos;\&apos; noch Steuerzeichen enthalten</translation>
    </message>
    <message>
        <source>%1: a profile&apos;s name cannot start with &apos;-&apos;</source>
        <translation>%1: der Name eines Profils kann nicht mit „-“ beginnen</translation>
    </message>
    <message>
        <source>%1: a profile&apos;s name cannot hold a direction override</source>
        <translation>%1: der Name eines Profils kann keine Richtungsumkehr enthalten</translation>
    </message>
    <message>
        <source>a profile named &apos;%1&apos; exists already</source>
        <translation>ein Profil namens &apos;%1&apos; gibt es schon</translation>
    </message>
    <message>
        <source>%1 settings; left out because %2</source>
        <translation>%1 Einstellungen; ausgelassen, weil %2</translation>
    </message>
    <message>
        <source>white balance</source>
        <translation>der Weißabgleich</translation>
    </message>
    <message>
        <source>exposure</source>
        <translation>die Belichtung</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>%1 is not known to be %2</source>
        <translation>nicht bekannt ist, dass %1 %2 ist</translation>
    </message>
    <message>
        <source>%1 is not %2</source>
        <translation>%1 nicht %2 ist</translation>
    </message>
    <message>
        <source>%1 is a button and takes no value</source>
        <translation>%1 ist eine Schaltfläche und nimmt keinen Wert</translation>
    </message>
    <message>
        <source>%1 = %2: the camera has no video controls (%3)</source>
        <translation>%1 = %2: die Kamera hat keine Videosteuerelemente (%3)</translation>
    </message>
    <message>
        <source>%1 = %2: the camera has no such control</source>
        <translation>%1 = %2: die Kamera hat kein solches Steuerelement</translation>
    </message>
    <message>
        <source>%1 = %2: the control takes no value (%3)</source>
        <translation>%1 = %2: das Steuerelement nimmt keinen Wert an (%3)</translation>
    </message>
    <message>
        <source>%1 = %2: no value of the control (%3)</source>
        <translation>%1 = %2: kein Wert des Steuerelements (%3)</translation>
    </message>
    <message>
        <source>%1 = %2: the camera refused it: %3</source>
        <translation>%1 = %2: die Kamera hat ihn abgelehnt: %3</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no video control&apos;s name</source>
        <translation>„%1“ ist kein Name eines Videosteuerelements</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is no value of a video control</source>
        <translation>„%1“ ist kein Wert eines Videosteuerelements</translation>
    </message>
    <message>
        <source>no settings are kept for this camera</source>
        <translation>für diese Kamera sind keine Einstellungen gemerkt</translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>simulated picture</source>
        <translation>simuliertes Bild</translation>
    </message>
</context>
<context>
    <name>StringTable</name>
    <message>
        <source>Enter a byte count of at least 1.</source>
        <translation>Geben Sie eine Byteanzahl von mindestens 1 ein.</translation>
    </message>
    <message>
        <source>At most 32 bytes can be read at once.</source>
        <translation>Es können höchstens 32 Bytes auf einmal gelesen werden.</translation>
    </message>
    <message>
        <source>Enter at least one data byte.</source>
        <translation>Geben Sie mindestens ein Datenbyte ein.</translation>
    </message>
    <message>
        <source>Failed to open handle to device.
Try turning it off, then on again.</source>
        <translation>Das Gerät konnte nicht geöffnet werden.
Schalten Sie es aus und wieder ein.</translation>
    </message>
    <message>
        <source>Please select one of attached USB devices first.</source>
        <translation>Bitte wählen Sie zuerst eines der angeschlossenen USB-Geräte.</translation>
    </message>
    <message>
        <source>Camera Contrl</source>
        <translation>Kamerasteuerung</translation>
    </message>
    <message>
        <source>Kamvio Cam Control
</source>
        <translation>Kamvio Cam Control
</translation>
    </message>
    <message>
        <source>N/A</source>
        <translation>n. v.</translation>
    </message>
    <message>
        <source>The profile was not applied; nothing was sent to the camera.</source>
        <translation>Das Profil wurde nicht angewendet; nichts wurde an die Kamera gesendet.</translation>
    </message>
    <message>
        <source>The profile could not be saved.</source>
        <translation>Das Profil konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Kamvio Cam Control</source>
        <translation>Kamvio Cam Control</translation>
    </message>
    <message>
        <source>Failed to open handle to device.</source>
        <translation>Das Gerät konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The camera&apos;s name was not kept.</source>
        <translation>Der Name der Kamera wurde nicht gespeichert.</translation>
    </message>
    <message>
        <source>The profile was not changed.</source>
        <translation>Das Profil wurde nicht geändert.</translation>
    </message>
</context>
<context>
    <name>VideoControlsPane</name>
    <message>
        <source>User</source>
        <translation>Benutzer</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>Codec</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation>Blitz</translation>
    </message>
    <message>
        <source>Image source</source>
        <translation>Bildquelle</translation>
    </message>
    <message>
        <source>Image processing</source>
        <translation>Bildverarbeitung</translation>
    </message>
    <message>
        <source>Detection</source>
        <translation>Erkennung</translation>
    </message>
</context>
<context>
    <name>kamvio::CDlgCamControl</name>
    <message>
        <source>Active</source>
        <translation>Aktiv</translation>
    </message>
</context>
<context>
    <name>kamvio::CKamvioDlg</name>
    <message>
        <source>Kamvio profiles (*.kamvio);;All files (*)</source>
        <translation>Kamvio-Profile (*.kamvio);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Restore these settings when this camera is plugged in</source>
        <translation>Diese Einstellungen wiederherstellen, wenn diese Kamera angeschlossen wird</translation>
    </message>
    <message>
        <source>The camera to control.</source>
        <translation>Die zu steuernde Kamera.</translation>
    </message>
    <message>
        <source>Shows the camera&apos;s current settings in the panel.</source>
        <translation>Zeigt die aktuellen Einstellungen der Kamera im Bedienfeld.</translation>
    </message>
    <message>
        <source>Ends the program (Ctrl+Q).</source>
        <translation>Beendet das Programm (Strg+Q).</translation>
    </message>
    <message>
        <source>Gives the selected camera a name of your own, shown in the list and by kamvio-ctl list.</source>
        <translation>Gibt der gewählten Kamera einen eigenen Namen, der in der Liste und von kamvio-ctl list gezeigt wird.</translation>
    </message>
    <message>
        <source>Writes these settings to the camera again whenever it is plugged in.</source>
        <translation>Schreibt diese Einstellungen jedes Mal erneut in die Kamera, wenn sie angeschlossen wird.</translation>
    </message>
    <message>
        <source>New name of &quot;%1&quot;:</source>
        <translation>Neuer Name für „%1“:</translation>
    </message>
    <message>
        <source>Name this camera</source>
        <translation>Kamera benennen</translation>
    </message>
    <message>
        <source>A name for %1 (empty for none):</source>
        <translation>Ein Name für %1 (leer für keinen):</translation>
    </message>
    <message>
        <source>Shows the camera&apos;s picture beside the controls, to set it by eye.</source>
        <translation>Zeigt das Bild der Kamera neben den Reglern, um es nach Augenmaß einzustellen.</translation>
    </message>
    <message>
        <source>No camera found. Plug in a camera with a HID control interface (vendor 04b4); it is listed here at once.</source>
        <translation>Keine Kamera gefunden. Schließen Sie eine Kamera mit HID-Steuerschnittstelle (Hersteller 04b4) an; sie erscheint hier sofort.</translation>
    </message>
    <message>
        <source>This camera cannot be opened: %1. Unplug it and plug it in again.</source>
        <translation>Diese Kamera kann nicht geöffnet werden: %1. Ziehen Sie sie ab und stecken Sie sie wieder an.</translation>
    </message>
    <message>
        <source>This camera cannot be opened. %1</source>
        <translation>Diese Kamera kann nicht geöffnet werden. %1</translation>
    </message>
    <message>
        <source>Writes back the settings the camera had before Default; offered for 30 seconds after it.</source>
        <translation>Schreibt die Einstellungen zurück, die die Kamera vor Default hatte; 30 Sekunden lang danach angeboten.</translation>
    </message>
    <message>
        <source>Export to file</source>
        <translation>In Datei exportieren</translation>
    </message>
    <message>
        <source>Import from file</source>
        <translation>Aus Datei importieren</translation>
    </message>
    <message>
        <source>&amp;Rename profile</source>
        <translation>Profil &amp;umbenennen</translation>
    </message>
    <message>
        <source>&amp;Delete profile</source>
        <translation>Profil &amp;löschen</translation>
    </message>
    <message>
        <source>No profiles yet</source>
        <translation>Noch keine Profile</translation>
    </message>
    <message>
        <source>&amp;Save as profile...</source>
        <translation>Als Profil &amp;speichern...</translation>
    </message>
    <message>
        <source>Save as profile</source>
        <translation>Als Profil speichern</translation>
    </message>
    <message>
        <source>Name of the profile:</source>
        <translation>Name des Profils:</translation>
    </message>
    <message>
        <source>A profile named &quot;%1&quot; exists already. Replace it?</source>
        <translation>Ein Profil namens „%1“ gibt es schon. Ersetzen?</translation>
    </message>
    <message>
        <source>Rename profile</source>
        <translation>Profil umbenennen</translation>
    </message>
    <message>
        <source>Delete the profile &quot;%1&quot;?</source>
        <translation>Das Profil „%1“ löschen?</translation>
    </message>
    <message>
        <source>Saves the camera&apos;s current settings to a file of your choice, which kamvio-ctl apply takes as well.</source>
        <translation>Speichert die aktuellen Einstellungen der Kamera in eine Datei Ihrer Wahl, die auch kamvio-ctl apply annimmt.</translation>
    </message>
    <message>
        <source>Writes the settings of an exported file to the camera.</source>
        <translation>Schreibt die Einstellungen einer exportierten Datei in die Kamera.</translation>
    </message>
    <message>
        <source>Your named profiles, kept in your profile folder and applied with one click; save the current settings as one, rename and delete them here.</source>
        <translation>Ihre benannten Profile, in Ihrem Profilordner abgelegt und mit einem Klick angewendet; hier die aktuellen Einstellungen als Profil speichern, Profile umbenennen und löschen.</translation>
    </message>
    <message>
        <source>Shows the standard controls of the camera&apos;s video driver beside the panel: brightness, power-line frequency, focus and the others it offers.</source>
        <translation>Zeigt neben dem Bedienfeld die Standardregler des Videotreibers der Kamera: Helligkeit, Netzfrequenz, Fokus und die anderen, die er anbietet.</translation>
    </message>
    <message>
        <source>Res&amp;tore now</source>
        <translation>&amp;Jetzt wiederherstellen</translation>
    </message>
    <message>
        <source>Writes the settings kept for this camera to it now.</source>
        <translation>Schreibt die für diese Kamera gemerkten Einstellungen jetzt in die Kamera.</translation>
    </message>
</context>
<context>
    <name>kamvio::CameraList</name>
    <message>
        <source>Camera %1</source>
        <translation>Kamera %1</translation>
    </message>
</context>
<context>
    <name>kamvio::CameraManager</name>
    <message>
        <source>Camera %1 could not be opened: %2</source>
        <translation>Kamera %1 konnte nicht geöffnet werden: %2</translation>
    </message>
</context>
<context>
    <name>kamvio::PanelSliders</name>
    <message>
        <source>Value not known</source>
        <translation>Wert nicht bekannt</translation>
    </message>
</context>
<context>
    <name>kamvio::PresetFolder</name>
    <message>
        <source>the folder cannot be made</source>
        <translation>der Ordner kann nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>kamvio::PreviewPane</name>
    <message>
        <source>Re&amp;try</source>
        <translation>&amp;Erneut versuchen</translation>
    </message>
    <message>
        <source>Si&amp;ze:</source>
        <translation>&amp;Größe:</translation>
    </message>
    <message>
        <source>The selected camera&apos;s picture, as it comes.</source>
        <translation>Das Bild der gewählten Kamera, so wie es kommt.</translation>
    </message>
    <message>
        <source>Tries to show the camera&apos;s picture again.</source>
        <translation>Versucht erneut, das Bild der Kamera zu zeigen.</translation>
    </message>
    <message>
        <source>Camera picture</source>
        <translation>Kamerabild</translation>
    </message>
    <message>
        <source>Picture size</source>
        <translation>Bildgröße</translation>
    </message>
    <message>
        <source>No camera is selected.</source>
        <translation>Keine Kamera ist gewählt.</translation>
    </message>
    <message>
        <source>Opening the camera&apos;s picture...</source>
        <translation>Das Bild der Kamera wird geöffnet...</translation>
    </message>
    <message>
        <source>This camera has no video device: there is no picture to show.</source>
        <translation>Diese Kamera hat kein Videogerät: Es gibt kein Bild zu zeigen.</translation>
    </message>
    <message>
        <source>Another program is showing this camera&apos;s picture. Close it, then retry.</source>
        <translation>Ein anderes Programm zeigt das Bild dieser Kamera. Schließen Sie es und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>The camera went away: there is no picture.</source>
        <translation>Die Kamera ist nicht mehr da: Es gibt kein Bild.</translation>
    </message>
    <message>
        <source>The picture cannot be shown: %1</source>
        <translation>Das Bild kann nicht gezeigt werden: %1</translation>
    </message>
    <message>
        <source>%1 %2 %3 fps</source>
        <translation>%1 %2 %3 Bilder/s</translation>
    </message>
    <message>
        <source>The picture size, format and frame rate to stream; the camera offers these.</source>
        <translation>Bildgröße, Format und Bildrate, in denen gestreamt wird; die Kamera bietet diese an.</translation>
    </message>
    <message>
        <source>%1  ·  Camera delivers %2 %3 at %4 fps</source>
        <translation>%1  ·  Die Kamera liefert %2 %3 mit %4 Bildern/s</translation>
    </message>
    <message>
        <source>%1  ·  Camera delivers %2 %3</source>
        <translation>%1  ·  Die Kamera liefert %2 %3</translation>
    </message>
    <message>
        <source>S&amp;ave picture</source>
        <translation>&amp;Bild speichern</translation>
    </message>
    <message>
        <source>Saves the camera&apos;s newest picture at full size in the Kamvio folder of your Pictures folder.</source>
        <translation>Speichert das neueste Bild der Kamera in voller Größe im Ordner Kamvio Ihres Bilder-Ordners.</translation>
    </message>
    <message>
        <source>Picture not saved: the camera&apos;s picture stopped.</source>
        <translation>Bild nicht gespeichert: das Bild der Kamera ist ausgeblieben.</translation>
    </message>
    <message>
        <source>Picture saved: %1</source>
        <translation>Bild gespeichert: %1</translation>
    </message>
    <message>
        <source>Picture not saved: %1</source>
        <translation>Bild nicht gespeichert: %1</translation>
    </message>
</context>
<context>
    <name>kamvio::SettingSpinBox</name>
    <message>
        <source>%1 takes %2 to %3</source>
        <translation>%1 nimmt Werte von %2 bis %3</translation>
    </message>
</context>
<context>
    <name>kamvio::VideoControlsPane</name>
    <message>
        <source>read-only</source>
        <translation>nur lesbar</translation>
    </message>
    <message>
        <source>in use by another program</source>
        <translation>von einem anderen Programm belegt</translation>
    </message>
    <message>
        <source>inactive while its automatic partner is on</source>
        <translation>inaktiv, solange seine Automatik eingeschaltet ist</translation>
    </message>
    <message>
        <source>on</source>
        <translation>ein</translation>
    </message>
    <message>
        <source>off</source>
        <translation>aus</translation>
    </message>
    <message>
        <source>From %1 to %2 in steps of %3; the driver&apos;s default is %4.</source>
        <translation>Von %1 bis %2 in Schritten von %3; die Vorgabe des Treibers ist %4.</translation>
    </message>
    <message>
        <source>Makes the camera do this once.</source>
        <translation>Lässt die Kamera dies einmal ausführen.</translation>
    </message>
    <message>
        <source>The driver&apos;s default is %1.</source>
        <translation>Die Vorgabe des Treibers ist %1.</translation>
    </message>
    <message>
        <source>No camera selected.</source>
        <translation>Keine Kamera ausgewählt.</translation>
    </message>
    <message>
        <source>Reading the camera&apos;s video controls...</source>
        <translation>Die Videoregler der Kamera werden gelesen...</translation>
    </message>
    <message>
        <source>This camera has no video device, so it has no video controls.</source>
        <translation>Diese Kamera hat kein Videogerät und daher keine Videoregler.</translation>
    </message>
    <message>
        <source>The camera&apos;s video controls cannot be read: %1</source>
        <translation>Die Videoregler der Kamera können nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>This camera&apos;s video device offers no controls.</source>
        <translation>Das Videogerät dieser Kamera bietet keine Regler an.</translation>
    </message>
    <message>
        <source>Press</source>
        <translation>Auslösen</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Default of %1</source>
        <translation>Standardwert von %1</translation>
    </message>
    <message>
        <source>Sets the driver&apos;s default: %1</source>
        <translation>Setzt die Vorgabe des Treibers: %1</translation>
    </message>
    <message>
        <source>%1 was not pressed: %2</source>
        <translation>%1 wurde nicht ausgelöst: %2</translation>
    </message>
    <message>
        <source>%1 was not set to %2: %3</source>
        <translation>%1 wurde nicht auf %2 gesetzt: %3</translation>
    </message>
</context>
</TS>
