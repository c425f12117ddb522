/*
 * Keeps links, sources and datasets pointing at each other: every setter first takes the object
 * out of its old owner's list and then appends it to the new owner's, so each back pointer and
 * each list stay in step. A destroyed link or source detaches itself in both directions, and links
 * hear activeChanged whenever what they reach may have changed.
 */
#include "platform/engine/data_source.h"

#include "platform/engine/dataset.h"

namespace Engine {

DataLink::~DataLink()
{
    setDataSource(nullptr);
}

void DataLink::setDataSource(DataSource *source)
{
    if (m_source == source)
        return;
    if (m_source)
        m_source->m_links.removeAll(this);
    m_source = source;
    if (m_source)
        m_source->m_links.append(this);
    // Called even when the link is left with no source, so a control can clear itself.
    activeChanged();
}

Dataset *DataLink::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

DataSource::DataSource(Dataset *dataset)
{
    setDataset(dataset);
}

DataSource::~DataSource()
{
    setDataset(nullptr);
    // A copy, because setDataSource removes each link from m_links while the loop walks it.
    const QList<DataLink *> links = m_links;
    for (DataLink *link : links)
        link->setDataSource(nullptr);
}

void DataSource::setDataset(Dataset *dataset)
{
    if (m_dataset == dataset)
        return;
    if (m_dataset)
        m_dataset->m_sources.removeAll(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->m_sources.append(this);
    // A link's dataset is read through its source, so every link may now see another dataset.
    for (DataLink *link : std::as_const(m_links))
        link->activeChanged();
}

} // namespace Engine
