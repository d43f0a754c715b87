<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>MainWindow</name>
    <message>
        <location filename="../../wip/mainwindow.ui" line="14"/>
        <location filename="../../src/ui/configerror.cpp" line="10"/>
        <source>Lexmora</source>
        <translation>Lexmora</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="40"/>
        <location filename="../../wip/mainwindow.cpp" line="195"/>
        <source>Welcome!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="58"/>
        <source>&amp;File</source>
        <translation>&amp;Файл</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="73"/>
        <source>&amp;Edit</source>
        <translation>&amp;Правка</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="80"/>
        <source>&amp;Help</source>
        <translation>&amp;Справка</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="94"/>
        <source>Search Pane</source>
        <translation>Панель поиска</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="219"/>
        <source>&amp;Dictionaries...</source>
        <translation>&amp;Словари...</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="222"/>
        <source>F3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="231"/>
        <source>&amp;Preferences...</source>
        <translation>&amp;Настройки...</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="234"/>
        <source>F4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="239"/>
        <source>&amp;Homepage</source>
        <translation>&amp;Домашняя страница</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="244"/>
        <source>&amp;About</source>
        <translation>&amp;О программе</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="247"/>
        <source>About Lexmora</source>
        <translation>О программе Lexmora</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="250"/>
        <source>F1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="255"/>
        <location filename="../../wip/mainwindow.cpp" line="127"/>
        <source>&amp;Quit</source>
        <translation>В&amp;ыход</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="258"/>
        <source>Quit from application</source>
        <translation>Выйти из программы</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="261"/>
        <source>Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="266"/>
        <source>&amp;Forum</source>
        <translation>&amp;Форум</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="271"/>
        <source>&amp;Close To Tray</source>
        <translation>&amp;Свернуть в трей</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="274"/>
        <source>Minimizes the window to tray</source>
        <translation>Сворачивает окно в системный трей</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="277"/>
        <source>Ctrl+F4</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="286"/>
        <source>&amp;Save Article</source>
        <translation>&amp;Сохранить статью</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="289"/>
        <source>Save Article</source>
        <translation>Сохранить статью</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="292"/>
        <source>F2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="301"/>
        <source>&amp;Print</source>
        <translation>&amp;Печать</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="304"/>
        <source>Ctrl+P</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="309"/>
        <source>Page Set&amp;up</source>
        <translation>&amp;Параметры страницы</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="314"/>
        <source>Print Preview</source>
        <translation>Предварительный просмотр</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="319"/>
        <source>Rescan Files</source>
        <translation>Пересканировать файлы</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.ui" line="322"/>
        <source>Ctrl+F5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="82"/>
        <location filename="../../wip/mainwindow.cpp" line="666"/>
        <source>Look up in:</source>
        <translation>Искать в:</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="91"/>
        <source>Navigation</source>
        <translation>Навигация</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="94"/>
        <source>Back</source>
        <translation>Назад</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="96"/>
        <source>Forward</source>
        <translation>Вперёд</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="102"/>
        <source>Scan Popup</source>
        <translation>Всплывающее окно</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="109"/>
        <source>Pronounce Word (Alt+S)</source>
        <translation>Произнести слово (Alt+S)</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="115"/>
        <source>Zoom In</source>
        <translation>Увеличить</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="117"/>
        <source>Zoom Out</source>
        <translation>Уменьшить</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="119"/>
        <source>Normal Size</source>
        <translation>Обычный размер</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="124"/>
        <source>Show &amp;Main Window</source>
        <translation>Показать &amp;главное окно</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="269"/>
        <source>%1 dictionaries, %2 articles, %3 words</source>
        <translation>Словарей: %1, статей: %2, слов: %3</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="358"/>
        <source>WARNING: %1</source>
        <translation>ВНИМАНИЕ: %1</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="472"/>
        <source>(untitled)</source>
        <translation>(без названия)</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="566"/>
        <source>Print Article</source>
        <translation>Печать статьи</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="587"/>
        <source>Page Setup</source>
        <translation>Параметры страницы</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="588"/>
        <source>No printer is available. Please install one first.</source>
        <translation>Нет доступного принтера. Сначала установите принтер.</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="595"/>
        <source>Save Article As</source>
        <translation>Сохранить статью как</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="595"/>
        <source>Html files (*.html *.htm)</source>
        <translation>Файлы HTML (*.html *.htm)</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="621"/>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="621"/>
        <source>Can&apos;t save article: %1</source>
        <translation>Не удалось сохранить статью: %1</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="666"/>
        <source>Look up:</source>
        <translation>Искать:</translation>
    </message>
    <message>
        <location filename="../../wip/mainwindow.cpp" line="674"/>
        <source>All</source>
        <translation>Все</translation>
    </message>
</context>
</TS>
